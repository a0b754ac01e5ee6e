// The flow's real services on the host stand-in: resources without the
// loader's terminating NUL, the download target's folder, folder listings,
// web pages opened as the desktop user.
#include "setup/setup_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system/host/machine_root.h"
#include "system/host/shell_record.h"
#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first so a file can land anywhere under a fresh machine root. The
// stream is a temporary, so it is flushed and closed at the end of the statement, before any
// caller reads the file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Resources are placed as files under the machine root, named by resource number and extension,
// and must come back equal to the file's bytes with no NUL appended. A resource that is absent
// gives an empty string rather than an error.
TEST(SystemSetupServices, ResourcesArriveWithoutTheLoadersNul) {
  const fs::path resources = fs::path(MachineRoot()) / "resources";
  WriteFile(resources / "501.xml", "<download size=\"5\"/>");
  WriteFile(resources / "503.txt", "1.1.4.1 official (01/09/2022)");
  SystemSetupServices services;
  EXPECT_EQ(services.LoadDescriptorText(false), "<download size=\"5\"/>");
  EXPECT_EQ(services.LoadReleaseText(false), "1.1.4.1 official (01/09/2022)");
  EXPECT_EQ(services.LoadDescriptorText(true), "");  // 502 is missing
  EXPECT_EQ(services.LoadReleaseText(true), "");
}

// DownloadTarget must create the target's parent folder but not the file itself. The wide result
// is narrowed so std::filesystem can take it apart.
TEST(SystemSetupServices, TheDownloadTargetsFolderIsMade) {
  SystemSetupServices services;
  const fs::path target(WideToAnsi(services.DownloadTarget(L"Orvane Downloader(1.1.4.1).exe")));
  EXPECT_EQ(target.filename(), "Orvane Downloader(1.1.4.1).exe");
  EXPECT_EQ(target.parent_path().filename(), "Orvane Downloader");
  EXPECT_TRUE(fs::is_directory(target.parent_path()));
  EXPECT_FALSE(fs::exists(target));
}

// ListFolder returns false for a folder that does not exist. On success it replaces the previous
// content of names instead of appending to it, which is why the "stale" text is gone.
TEST(SystemSetupServices, FolderListingsEndEachNameWithABar) {
  const fs::path folder = fs::path(MachineRoot()) / "Program Files" / "Listed";
  SystemSetupServices services;
  std::wstring names = L"stale";
  EXPECT_FALSE(services.ListFolder(AnsiToWide(folder.string()), names));
  fs::create_directories(folder);
  EXPECT_TRUE(services.ListFolder(AnsiToWide(folder.string()), names));
  // An empty folder gives an empty string, with no bar at all.
  EXPECT_EQ(names, L"");
  WriteFile(folder / "uninstall.exe", "x");
  EXPECT_TRUE(services.ListFolder(AnsiToWide(folder.string()), names));
  EXPECT_EQ(names, L"uninstall.exe|");
}

// The thank-you page and the links open as the desktop user; the elevated
// setup never opens one itself, also when no desktop user is there (logged).
TEST(SystemSetupServices, PagesOpenAsTheDesktopUserOrNotAtAll) {
  // The encoded plus sign checks that the address reaches the launch record unchanged.
  const std::string url = "https://orvane.example/thanks?client_m=a%2Bb&c_ver=1141";
  SystemSetupServices services;
  {
    const ScopedMachineIni machine("");
    // Clears earlier launch records so the count below sees only this call.
    DeleteFileAt(AnsiToWide(ShellRecordPath()));
    LogCapture log;
    // As with ShellExecute, values above 32 mean success.
    EXPECT_GT(services.OpenUrl(url), 32);
    const std::vector<ShellRecord> records = ReadShellRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].api, "CreateProcessWithTokenW");
    EXPECT_EQ(records[0].file, url);
    EXPECT_EQ(records[0].show, 5);  // SW_SHOW
    EXPECT_TRUE(log.Lines().empty());
  }
  {
    const ScopedMachineIni machine("shell_tray=0\n");
    DeleteFileAt(AnsiToWide(ShellRecordPath()));
    LogCapture log;
    EXPECT_LE(services.OpenUrl(url), 32);
    EXPECT_TRUE(ReadShellRecords().empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "Open url : no desktop user found, the page is not opened.\n"});
  }
}

}  // namespace
