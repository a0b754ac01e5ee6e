// The install log and its archive on the Windows layer: the log is held for
// the run (a second writer is refused, a reader still reads it), its lines
// end in CR LF as a text file's do, and nothing is written through a folder
// link at the log folder (a host symbolic link, which Wine shows as a
// reparse point; the wrapper's ORVANE_TEST_LINKS, see
// folder_links_unittest.cpp). A second (hard) link planted at the log or at
// TEMP\devcon.log is refused: Wine reports the link count.
#include "system/install_log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stats/log_zip.h"
#include "system/held_file.h"
#include "system/install_services.h"
#include "system/link_guard.h"
#include "wine/system/scratch_folder.h"

namespace {

std::string ReadName(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteName(const std::wstring& path, const std::string& bytes) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> g_sunk;
int Sink(const char* text) {
  g_sunk.emplace_back(text);
  return 1;
}

TEST(InstallLogWin32Test, HeldForTheRunWithTextLineEnds) {
  ScratchFolder scratch(L"orvane-log");
  const std::wstring path = scratch / L"install.log";
  ILog log;
  log.Init(path);
  log.WriteLine("Setup Init. Version 1.0.6.0");

  // No second writer while the log is held; a reader (sharing writes) reads.
  const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(ReadName(path),
            "\r\n\r\n----------------------------------------\r\n00:00:00 : Init Log OK.\r\n"
            "00:00:00 : Setup Init. Version 1.0.6.0\r\n");
}

TEST(InstallLogWin32Test, NoLineThroughALinkOrASecondName) {
  const wchar_t* root = _wgetenv(L"ORVANE_TEST_LINKS");
  ASSERT_NE(root, nullptr) << "ORVANE_TEST_LINKS is not set (run through run_win32_unittests)";
  const std::wstring links = root;
  // The log folder made through a folder link: refused, nothing made there.
  std::wstring made;
  EXPECT_FALSE(MakeFolderChainNoFollow(links, L"folder-link\\Log", made));
  EXPECT_EQ(GetFileAttributesW((links + L"\\outside\\Log").c_str()), INVALID_FILE_ATTRIBUTES);
  {
    ILog log;
    log.SetLineSink(&Sink);
    log.Init(links + L"\\folder-link\\install.log");
    log.WriteLine("through the link");
  }
  EXPECT_EQ(GetFileAttributesW((links + L"\\outside\\install.log").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadName(links + L"\\outside\\precious.txt"), "precious\n");
  EXPECT_EQ(g_sunk, std::vector<std::string>{"through the link"});

  // A hard link at the log's name: the file it shares is not appended to.
  ScratchFolder scratch(L"orvane-log-link");
  const std::wstring victim = scratch / L"victim.txt";
  WriteName(victim, "precious");
  ASSERT_TRUE(CreateHardLinkW((scratch / L"install.log").c_str(), victim.c_str(), nullptr));
  {
    ILog log;
    log.Init(scratch / L"install.log");
    log.WriteLine("through the hard link");
  }
  EXPECT_EQ(ReadName(victim), "precious");
}

// The archive is written through its held handle and deleted through it; a
// devcon.log in TEMP that is a second name of another file is left out.
TEST(LogZipWin32Test, WrittenAndDeletedThroughItsHandleWithoutASecondName) {
  ScratchFolder scratch(L"orvane-log-zip");
  const std::wstring log = scratch / L"install.log";
  WriteName(log, "00:00:00 : Exit app.\r\n");
  std::wstring temp;
  ASSERT_TRUE(GetTempFolderPath(temp));
  const std::wstring devcon = temp + L"devcon.log";
  const std::wstring secret = scratch / L"secret.txt";
  WriteName(secret, "administrator's secret");
  DeleteFileW(devcon.c_str());
  ASSERT_TRUE(CreateHardLinkW(devcon.c_str(), secret.c_str(), nullptr));

  const std::wstring zipPath = scratch / L"install.zip";
  std::string error;
  auto zip = HeldFile::OpenForWriting(zipPath, error, true, true);
  ASSERT_NE(zip, nullptr) << error;
  g_sunk.clear();
  GetLog().SetLineSink(&Sink);
  EXPECT_TRUE(ReportLogZip(std::string(log.begin(), log.end()), *zip));
  GetLog().SetLineSink(nullptr);
  DeleteFileW(devcon.c_str());
  EXPECT_EQ(g_sunk, std::vector<std::string>{
                        "Log Zip : devcon.log left out, the file has more than one link.\n"});
  ASSERT_TRUE(zip->Delete(error)) << error;
  zip.reset();
  EXPECT_EQ(GetFileAttributesW(zipPath.c_str()), INVALID_FILE_ATTRIBUTES);

  // Kept, it holds the install log alone (the entries' names are stored as
  // they are; their content is checked on the host, log_zip_unittest.cpp).
  auto kept = HeldFile::OpenForWriting(zipPath, error, true, true);
  ASSERT_NE(kept, nullptr) << error;
  EXPECT_TRUE(ReportLogZip(std::string(log.begin(), log.end()), *kept));
  kept.reset();
  const std::string bytes = ReadName(zipPath);
  EXPECT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
  EXPECT_NE(bytes.find("install.log"), std::string::npos);
  EXPECT_EQ(bytes.find("devcon.log"), std::string::npos);
  DeleteFileW(zipPath.c_str());
}

}  // namespace
