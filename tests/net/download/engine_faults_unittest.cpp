// Runs that must end however the mirrors or the disk misbehave: a mirror that
// answers a range request with other bytes than asked, verification that
// fails while a range waits for the dispatcher, and a target that cannot be
// written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "system/install_log.h"

namespace engine_test {
namespace {

// 3 MiB: three blocks.
constexpr size_t kPackageSize = 3 * 1048576;

// Collects the install log's lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    std::lock_guard<std::mutex> hold(Lock());
    Lines().clear();
    GetLog().SetLineSink(&LogCapture::Sink);
  }
  ~LogCapture() { GetLog().SetLineSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines that contain `text`.
  static std::vector<std::string> With(const std::string& text) {
    std::lock_guard<std::mutex> hold(Lock());
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  static int Sink(const char* text) {
    std::lock_guard<std::mutex> hold(Lock());
    Lines().emplace_back(text);
    return 0;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

// Files this process writes may not grow past `bytes` while it lives (the
// kernel then refuses the write with EFBIG, as a full disk refuses it with
// ENOSPC); the signal that would end the process is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

struct RangeAnswerCase {
  const char* name;
  std::vector<std::string> fault;
  const char* reason;  // part of the mirror's recorded range fault
};

// A range's bytes are taken only from an answer that is exactly the range
// asked for. Mirror 0 answers otherwise: its ranges fail before writing a
// byte, the dispatcher moves them to mirror 1, and mirror 0's record says why.
TEST_F(EngineTest, AMirrorThatAnswersOtherBytesThanAskedWritesNothing) {
  const RangeAnswerCase cases[] = {
      {"ignores Range", {"--ignore-range"}, "200"},
      {"shifted Content-Range", {"--shift-range", "1000"}, "Content-Range"},
  };
  MakePackage(kPackageSize);
  for (const RangeAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    urls_.clear();
    pingTimes_.clear();
    std::remove(target_.c_str());
    ASSERT_TRUE(StartMirrors({{c.fault}, {}}));
    EventRecorder events;
    LogCapture log;
    ProbedDownloader downloader(pingTimes_);
    downloader.SetCallback(events.Callback());
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end, 30s));

    EXPECT_EQ(end.event, kEventFinished);
    EXPECT_TRUE(TargetBytes() == bytes_);
    ProgressSnapshot snapshot;
    downloader.GetProgress(snapshot);
    ASSERT_EQ(snapshot.initialRanges, 4);
    for (int32_t id : {0, 2}) {
      const RangeItem& range = snapshot.ranges.at(id);
      EXPECT_EQ(range.url, urls_[0]) << id;
      EXPECT_EQ(range.pos, range.start) << "range " << id << " wrote bytes of a wrong answer";
      EXPECT_NE(range.status, E_Status_Runing) << id;
    }
    // Their bytes came from mirror 1: moved ranges, or repairs when the
    // verification after the last transfer came before the dispatcher.
    const std::vector<RangeItem> added = RangesFrom(snapshot, snapshot.initialRanges);
    EXPECT_FALSE(added.empty());
    for (const RangeItem& range : added) EXPECT_EQ(range.url, urls_[1]);

    std::vector<MirrorRecord> used;
    downloader.GetUsedUrls(used);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_NE(used[0].rangeFault.find(c.reason), std::string::npos) << used[0].rangeFault;
    EXPECT_TRUE(used[1].rangeFault.empty()) << used[1].rangeFault;
    std::vector<MirrorRecord> all;
    downloader.GetAllUrlInfo(all);
    EXPECT_EQ(all[0].rangeFault, used[0].rangeFault);
    EXPECT_FALSE(LogCapture::With("Download_RangeAnswer").empty());
  }
}

// The only mirror ignores Range and corrupts a byte: nothing it sends may be
// written, there is no other mirror to move to, and the run ends (it used to
// wait for ever: its ranges ended failed yet full, verification found the bad
// block with no mirror to repair it from, and the dispatcher only marked the
// ranges complete).
TEST_F(EngineTest, ARunWithOnlyARangeIgnoringCorruptMirrorEnds) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{{"--ignore-range", "--corrupt", "1500000:1"}}}));
  auto downloader = NewDownloader();
  const std::string descriptor = Descriptor(urls_);
  ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
  Event end{0, 0, 0};
  ASSERT_TRUE(events_.WaitForEnd(end, 25s)) << "no event 4 or 5";
  EXPECT_EQ(end.event, kEventFailed);
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::DispatchFailError));
  EXPECT_EQ(downloader->GetLastFailLink(), urls_[0]);
  EXPECT_FALSE(downloader->IsDownloading());
  EXPECT_EQ(events_.Ends().size(), 1u);
}

// The target's file system refuses writes past 1 MiB: the run ends with
// event 4 and the disk's error code, the log blames the disk, and no range
// is moved to another mirror for it (it used to be, every 2 s, for ever).
TEST_F(EngineTest, AWriteErrorEndsTheRunWithoutMovingRanges) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}, {}}));
  auto downloader = NewDownloader();
  LogCapture log;
  ProgressSnapshot snapshot;
  {
    FileSizeLimit limit(1048576);
    ASSERT_TRUE(limit.Active());
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events_.WaitForEnd(end, 20s)) << "no event 4 or 5";
    EXPECT_EQ(end.event, kEventFailed);
    EXPECT_EQ(end.value2, static_cast<intptr_t>(kPackageSize));
    // Two dispatcher periods: time enough for a range to be moved.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDispatchPeriodMs + 500));
    downloader->GetProgress(snapshot);
  }
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::DownloadExeError));
  EXPECT_EQ(downloader->GetState(), kStateFailed);
  EXPECT_EQ(snapshot.ranges.size(), static_cast<size_t>(snapshot.initialRanges))
      << "ranges were moved after the write error";
  EXPECT_FALSE(LogCapture::With("disk write failed").empty());
  EXPECT_TRUE(LogCapture::With("Download_Dispatch : download error fail").empty());
  EXPECT_EQ(events_.Ends().size(), 1u);
}

}  // namespace
}  // namespace engine_test
