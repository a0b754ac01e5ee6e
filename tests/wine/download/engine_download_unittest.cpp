// A whole download by the engine on the real Windows layer (Wine): two
// loopback mirrors, each of which corrupts the first block in its first two
// answers, so the file only verifies after a repair.
//
// tests/wine/run_win32_unittests starts the mirrors (orvane-mirror of the
// host build), writes their descriptor and hands it over in the environment:
//   ORVANE_TEST_DESCRIPTOR    the descriptor file, as a Windows path
//   ORVANE_TEST_MIRROR_URLS   the mirrors' base URLs, separated by ';'
//   ORVANE_TEST_PACKAGE_MD5   MD5 of the served file (hex), computed on the host
//   ORVANE_TEST_PACKAGE_SIZE  its length in bytes
// Without them these tests fail: they never pass by not running.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/error_codes.h"
#include "download/mirror_url.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/md5.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"
#include "wine/download/loopback_mirror_settings.h"

namespace {

using wine_engine_test::HostText;
using wine_engine_test::Setting;
using wine_engine_test::Split;

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// MD5 of a file as upper-case hex, read through the Windows file API;
// empty when it cannot be read.
std::string FileMd5(const std::wstring& path, uint64_t& length) {
  length = 0;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  std::vector<char> buffer(1 << 16);
  DWORD got = 0;
  while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0) {
    bytes.append(buffer.data(), got);
  }
  CloseHandle(file);
  length = bytes.size();
  return DigestToHex(Md5Digest(bytes.data(), bytes.size()), true);
}

// A fresh folder below the temporary folder, removed with its files at the end.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, base);
    // Process ids repeat across Wine runs: a folder left by a run that
    // crashed must not stand in the way.
    for (DWORD attempt = 0; attempt < 100 && !created_; ++attempt) {
      path_ = std::wstring(base, length) + L"orvane-engine-" +
              std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount() + attempt);
      created_ = CreateDirectoryW(path_.c_str(), nullptr) != 0;
    }
  }
  ~TempFolder() {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
          DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
  }
  bool Created() const { return created_; }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  bool created_ = false;
};

// The engine's events 4 and 5; waits for the first of them.
class EndWatcher {
 public:
  DownloadCallback Callback() {
    return [this](int32_t event, intptr_t value1, intptr_t value2) {
      if (event == kEventFailed || event == kEventFinished) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!ended_) {
          ended_ = true;
          event_ = event;
          value1_ = value1;
          value2_ = value2;
        }
        changed_.notify_all();
      } else if (event == kEventProgress) {
        std::lock_guard<std::mutex> hold(lock_);
        ++progressEvents_;
      }
      return 0;
    };
  }
  bool Wait(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [this] { return ended_; });
  }
  int32_t Event() {
    std::lock_guard<std::mutex> hold(lock_);
    return event_;
  }
  intptr_t Value1() {
    std::lock_guard<std::mutex> hold(lock_);
    return value1_;
  }
  intptr_t Value2() {
    std::lock_guard<std::mutex> hold(lock_);
    return value2_;
  }
  int ProgressEvents() {
    std::lock_guard<std::mutex> hold(lock_);
    return progressEvents_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
  int32_t event_ = 0;
  intptr_t value1_ = 0;
  intptr_t value2_ = 0;
  int progressEvents_ = 0;
};

int DebugSink(const char* text) {
  std::fprintf(stderr, "log: %s", text);
  std::fflush(stderr);
  return 0;
}

struct DownloaderDeleter {
  void operator()(IDownloader* downloader) const { delete downloader; }
};

}  // namespace

// The wrapper's descriptor, as the setup starts it: the survey keeps both mirrors,
// the corrupt first block fails its digest and is fetched again, and
// the target verifies (event 5 with the full size, error 0, same MD5).
TEST(EngineThreadedWin32Test, DownloadsAndRepairsFromTwoLoopbackMirrors) {
  std::string descriptor, urls, expectedMd5, sizeText;
  ASSERT_TRUE(Setting("ORVANE_TEST_DESCRIPTOR", descriptor));
  ASSERT_TRUE(Setting("ORVANE_TEST_MIRROR_URLS", urls));
  ASSERT_TRUE(Setting("ORVANE_TEST_PACKAGE_MD5", expectedMd5));
  ASSERT_TRUE(Setting("ORVANE_TEST_PACKAGE_SIZE", sizeText));
  const uint64_t size = std::stoull(sizeText);
  const std::vector<std::string> mirrors = Split(urls, ';');
  ASSERT_EQ(mirrors.size(), 2u) << urls;

  TempFolder folder;
  ASSERT_TRUE(folder.Created()) << "cannot create " << WideToAnsi(folder.Path());
  const std::wstring target = folder.Path() + L"\\package.bin";

  GetLog().SetLineSink(&DebugSink);
  IDownloader* made = nullptr;
  ASSERT_TRUE(CreateDownloader(&made));
  std::unique_ptr<IDownloader, DownloaderDeleter> downloader(made);
  EndWatcher watcher;
  ASSERT_EQ(downloader->SetCallback(watcher.Callback()), kS_OK);

  // The survey and the transfers run on the engine's own threads.
  std::string text;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(descriptor), text)) << descriptor;
  ASSERT_EQ(downloader->StartFromText(text.data(), text.size(), target), kS_OK);

  ASSERT_TRUE(watcher.Wait(std::chrono::seconds(300))) << "no event 4 or 5 within 300 s";
  std::vector<MirrorRecord> used;
  downloader->GetUsedUrls(used);
  EXPECT_EQ(used.size(), 2u) << "the survey did not keep both mirrors";
  EXPECT_EQ(watcher.Event(), kEventFinished)
      << "error " << DownloadErrorName(downloader->GetErrorCode()) << ", curl error "
      << downloader->GetCurlError() << ", last failed link " << downloader->GetLastFailLink();
  EXPECT_EQ(static_cast<uint64_t>(watcher.Value1()), size);
  EXPECT_EQ(static_cast<uint64_t>(watcher.Value2()), size);
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_GT(watcher.ProgressEvents(), 0);
  EXPECT_FALSE(downloader->GetRepairLink().empty())
      << "the corrupt mirror's blocks were never fetched again";

  // Every mirror served part of the file.
  std::vector<UrlSizeRecord> sizes;
  downloader->GetUrlSizes(sizes);
  for (const std::string& mirror : mirrors) {
    const std::string host = HostText(mirror);
    bool served = false;
    for (const UrlSizeRecord& record : sizes)
      served = served || (record.host == host && record.kilobytes > 0);
    EXPECT_TRUE(served) << host << " served nothing";
  }

  // Let the engine close the file before it is read back.
  downloader.reset();
  uint64_t length = 0;
  EXPECT_EQ(FileMd5(target, length), UpperCase(expectedMd5));
  EXPECT_EQ(length, size);
}
