#include "stats/log_zip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <map>
#include <string>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/install_services.h"
#include "system/text_convert.h"

namespace {

// Every entry of a ZIP archive with its content.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return entries;
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[256] = {};
    unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    std::string content;
    char buffer[4096];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    if (unzCloseCurrentFile(zip) == UNZ_OK && got == 0) entries[name] = content;
  }
  unzClose(zip);
  return entries;
}

std::string TempFolder() {
  std::wstring temp;
  EXPECT_TRUE(GetTempFolderPath(temp));
  return WideToAnsi(temp);
}

TEST(LogZipTest, HoldsTheInstallLogAndDevconLogWhenThere) {
  const std::string folder = MachineRoot() + "/";
  const std::string log = folder + "install.log";
  std::string bigLog;
  for (int i = 0; i < 5000; ++i) bigLog += "00:00:01 : line " + std::to_string(i) + "\n";
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(log), bigLog));

  ASSERT_TRUE(ReportLogZip(log, folder + "install.zip"));
  EXPECT_EQ(ZipEntries(folder + "install.zip"),
            (std::map<std::string, std::string>{{"install.log", bigLog}}));

  ASSERT_TRUE(WriteWholeFile(AnsiToWide(TempFolder() + "devcon.log"), std::string("dev\0con", 7)));
  ASSERT_TRUE(ReportLogZip(log, folder + "install.zip"));  // replaces the old archive
  EXPECT_EQ(ZipEntries(folder + "install.zip"),
            (std::map<std::string, std::string>{{"install.log", bigLog},
                                                {"devcon.log", std::string("dev\0con", 7)}}));
}

TEST(LogZipTest, MissingFilesAreSkippedAndABadPlaceFails) {
  const std::string folder = MachineRoot() + "/";
  ASSERT_TRUE(ReportLogZip(folder + "missing.log", folder + "empty.zip"));
  EXPECT_TRUE(FileExists(AnsiToWide(folder + "empty.zip")));
  EXPECT_TRUE(ZipEntries(folder + "empty.zip").empty());
  EXPECT_FALSE(ReportLogZip(folder + "missing.log", folder + "no/such/folder/x.zip"));
}

TEST(LogZipTest, AddsFilesUntilClosedAndRefusesEncryption) {
  const std::string folder = MachineRoot() + "/";
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(folder + "a.txt"), "text a"));
  JZip zip;
  EXPECT_FALSE(zip.Create(folder + "locked.zip", "pw"));
  EXPECT_FALSE(zip.AddFile(folder + "a.txt", "a.txt"));
  EXPECT_FALSE(FileExists(AnsiToWide(folder + "locked.zip")));

  ASSERT_TRUE(zip.Create(folder + "plain.zip", ""));
  EXPECT_TRUE(zip.AddFile(folder + "a.txt", "first/a.txt"));
  EXPECT_FALSE(zip.AddFile(folder + "none.txt", "none.txt"));
  EXPECT_TRUE(zip.AddFile(AnsiToWide(folder + "a.txt"), "again.txt"));
  ASSERT_TRUE(zip.Close());
  EXPECT_FALSE(zip.Close());  // once only
  EXPECT_EQ(
      ZipEntries(folder + "plain.zip"),
      (std::map<std::string, std::string>{{"first/a.txt", "text a"}, {"again.txt", "text a"}}));
}

}  // namespace
