/*
 * Tests the report archive: ReportLogZip writing the install log and, when it is present in the
 * temp folder, devcon.log into a held file, and the Create, AddFile, Close sequence of JZip used
 * for that. ZipEntries reads an archive back through minizip into a name-to-content map, and
 * WriteReportZip opens the held file and runs the report, so each case compares whole archives.
 * The link case captures log lines through a line sink, and every case writing devcon.log removes
 * it afterwards so the next case starts without it.
 */
#include "stats/log_zip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "system/file_io.h"
#include "system/held_file.h"
#include "system/host/machine_root.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/text_convert.h"

namespace {

// Every entry of a ZIP archive with its content.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen64(path.c_str());
  // An archive that cannot be opened gives an empty map, the same as an archive with no entries.
  if (zip == nullptr) return entries;
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    // Entry names are read into a 256-byte buffer, enough for the short names these tests use.
    char name[256] = {};
    unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    std::string content;
    char buffer[4096];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    // An entry is kept only when reading reached the end and closing succeeded, so an entry that
    // fails to read or to close is left out and never recorded with partial content.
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

// The archive written through a held file at `path`; false when it cannot
// be held or written.
bool WriteReportZip(const std::string& log, const std::string& path) {
  std::string error;
  auto archive = HeldFile::OpenForWriting(AnsiToWide(path), error);
  // False at once when the held file cannot be opened; ReportLogZip is not called then.
  return archive && ReportLogZip(log, *archive);
}

// Filled by RecordLine once a test installs it as the log's line sink; the link test clears it
// before each case.
std::vector<std::string> g_logged;
int RecordLine(const char* text) {
  g_logged.emplace_back(text);
  return 1;
}

TEST(LogZipTest, HoldsTheInstallLogAndDevconLogWhenThere) {
  const std::string folder = MachineRoot() + "/";
  const std::string log = folder + "install.log";
  std::string bigLog;
  // 5000 numbered lines make a large log that must arrive in the archive whole and byte for byte.
  for (int i = 0; i < 5000; ++i) bigLog += "00:00:01 : line " + std::to_string(i) + "\n";
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(log), bigLog));
  // Removing devcon.log first makes the first archive hold only install.log.
  DeleteFileAt(AnsiToWide(TempFolder() + "devcon.log"));

  ASSERT_TRUE(WriteReportZip(log, folder + "install.zip"));
  EXPECT_EQ(ZipEntries(folder + "install.zip"),
            (std::map<std::string, std::string>{{"install.log", bigLog}}));

  // Content with an embedded NUL shows devcon.log is copied as bytes, not as a C string.
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(TempFolder() + "devcon.log"), std::string("dev\0con", 7)));
  ASSERT_TRUE(WriteReportZip(log, folder + "install.zip"));  // replaces the old archive
  EXPECT_EQ(ZipEntries(folder + "install.zip"),
            (std::map<std::string, std::string>{{"install.log", bigLog},
                                                {"devcon.log", std::string("dev\0con", 7)}}));
  DeleteFileAt(AnsiToWide(TempFolder() + "devcon.log"));
}

// TEMP is the user's: a devcon.log there that is a link to another file, or
// a second (hard) link of one, is not read; the archive goes without it and
// the log says why.
TEST(LogZipTest, ADevconLogThatIsALinkOrASecondNameIsLeftOut) {
  const std::string folder = MachineRoot() + "/";
  const std::string secret = folder + "secret.txt";
  const std::string devcon = TempFolder() + "devcon.log";
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(secret), "administrator's secret"));
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(folder + "install.log"), "the log\n"));
  const struct {
    const char* what;
    void (*plant)(const std::string& target, const std::string& name);
    const char* why;
  } cases[] = {
      {"a symbolic link",
       [](const std::string& t, const std::string& n) { std::filesystem::create_symlink(t, n); },
       "a link is on the way"},
      {"a hard link",
       [](const std::string& t, const std::string& n) { std::filesystem::create_hard_link(t, n); },
       "the file has more than one link"},
  };
  // The sink captures log lines into g_logged; it is set back to nullptr after the loop.
  GetLog().SetLineSink(&RecordLine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileAt(AnsiToWide(devcon));
    // Each case points devcon.log at the other file, by symbolic link or by hard link.
    c.plant(secret, devcon);
    g_logged.clear();
    ASSERT_TRUE(WriteReportZip(folder + "install.log", folder + "install.zip"));
    EXPECT_EQ(ZipEntries(folder + "install.zip"),
              (std::map<std::string, std::string>{{"install.log", "the log\n"}}));
    // Exactly one log line is written, naming devcon.log and the reason for that kind of link.
    EXPECT_EQ(g_logged, std::vector<std::string>{std::string("Log Zip : devcon.log left out, ") +
                                                 c.why + ".\n"});
  }
  GetLog().SetLineSink(nullptr);
  DeleteFileAt(AnsiToWide(devcon));
}

TEST(LogZipTest, MissingFilesAreSkipped) {
  const std::string folder = MachineRoot() + "/";
  DeleteFileAt(AnsiToWide(TempFolder() + "devcon.log"));
  // A missing install log and a missing devcon.log still give a true result and an archive file
  // with no entries.
  ASSERT_TRUE(WriteReportZip(folder + "missing.log", folder + "empty.zip"));
  EXPECT_TRUE(FileExists(AnsiToWide(folder + "empty.zip")));
  EXPECT_TRUE(ZipEntries(folder + "empty.zip").empty());
}

TEST(LogZipTest, AddsFilesUntilClosedAndRefusesEncryption) {
  const std::string folder = MachineRoot() + "/";
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(folder + "a.txt"), "text a"));
  std::string error;
  auto locked = HeldFile::OpenForWriting(AnsiToWide(folder + "locked.zip"), error);
  ASSERT_NE(locked, nullptr) << error;
  JZip zip;
  std::string skipped;
  // Create with a password fails, and AddFile on the JZip that was never created then fails
  // without writing anything to the held file.
  EXPECT_FALSE(zip.Create(*locked, "pw"));
  EXPECT_FALSE(zip.AddFile(AnsiToWide(folder + "a.txt"), "a.txt", skipped));
  EXPECT_EQ(locked->Size(), 0u);

  auto plain = HeldFile::OpenForWriting(AnsiToWide(folder + "plain.zip"), error);
  ASSERT_NE(plain, nullptr) << error;
  // The same JZip can be created on another file after the failed Create.
  ASSERT_TRUE(zip.Create(*plain, ""));
  EXPECT_TRUE(zip.AddFile(AnsiToWide(folder + "a.txt"), "first/a.txt", skipped));
  // A missing source file returns false but leaves the archive open for further adds.
  EXPECT_FALSE(zip.AddFile(AnsiToWide(folder + "none.txt"), "none.txt", skipped));
  // One source can be added again under a second entry name.
  EXPECT_TRUE(zip.AddFile(AnsiToWide(folder + "a.txt"), "again.txt", skipped));
  ASSERT_TRUE(zip.Close());
  EXPECT_FALSE(zip.Close());  // once only
  EXPECT_EQ(
      ZipEntries(folder + "plain.zip"),
      (std::map<std::string, std::string>{{"first/a.txt", "text a"}, {"again.txt", "text a"}}));
}

}  // namespace
