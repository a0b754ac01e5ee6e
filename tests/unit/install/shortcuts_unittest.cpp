/*
 * Checks shortcut creation and removal under the folder tree MachineRoot gives, reading each made
 * link back with ReadShellLink. Before every test the fixture empties the shortcut folders and
 * fills a ShortcutRecord for the product. CreateIcons, MakeInstallShortcuts, CreateShortcutIn and
 * the DeleteShortcut functions then run, and the files they leave, the codes they return and the
 * log lines they write are compared.
 */
#include "install/shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/localized_text.h"
#include "system/shell_link.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

// Root joins a relative path onto the machine root with "/"; WideRoot gives the same path in wide
// form for the product's functions.
std::string Root(const std::string& relative) { return MachineRoot() + "/" + relative; }
std::wstring WideRoot(const std::string& relative) { return AnsiToWide(Root(relative)); }

// The "old" contents let a test tell a planted file from a link the code made; the ASSERT leaves
// only this helper on failure, not the calling test.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(path), "old"));
}

class ShortcutsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The machine's folders live for the whole process: each test starts
    // from empty shortcut folders and without the others it makes.
    std::error_code ignored;
    for (const char* folder : {"Desktop", "Programs", "Common Programs"}) {
      fs::remove_all(Root(folder), ignored);
      fs::create_directories(Root(folder), ignored);
    }
    for (const char* folder : {"custom", "elsewhere"}) fs::remove_all(Root(folder), ignored);
    SelectLanguage(L"Orvane Downloader", 0x0409);
    record_.programFolder = WideRoot("Program Files (x86)/Orvane/Orvane Downloader");
    record_.mainExeName = L"Orvane Downloader.exe";
    record_.shortcutName = L"Orvane Downloader";
    // Desktop is on by default here; NoDesktopShortcutUnlessChosen turns it off.
    record_.desktop = true;
  }

  // The link at `relative`, which must exist and point at the product.
  void ExpectProductLink(const std::string& relative) {
    ShellLinkInfo link;
    ASSERT_TRUE(ReadShellLink(WideRoot(relative), link)) << relative;
    // The target is the program folder joined to mainExeName with "/", and the icon comes from
    // that same file at index 0.
    EXPECT_EQ(link.target, record_.programFolder + L"/Orvane Downloader.exe") << relative;
    EXPECT_EQ(link.workingFolder, record_.programFolder) << relative;
    EXPECT_EQ(link.description, L"Orvane Downloader Application") << relative;
    EXPECT_EQ(link.iconPath, link.target) << relative;
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.arguments, L"");
    EXPECT_EQ(link.showCommand, 1);
  }

  ShortcutRecord record_;
};

TEST_F(ShortcutsTest, DesktopAndBothProgramsFolders) {
  LogCapture log;
  CreateIcons(record_);
  ExpectProductLink("Desktop/Orvane Downloader.lnk");
  ExpectProductLink("Programs/Orvane Downloader/Orvane Downloader.lnk");
  ExpectProductLink("Common Programs/Orvane Downloader/Orvane Downloader.lnk");
  // Only the desktop step logs: with desktop off the log stays empty, as the next test shows.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Create DESKTOP Icons Finish."});
}

TEST_F(ShortcutsTest, NoDesktopShortcutUnlessChosen) {
  record_.desktop = false;
  LogCapture log;
  CreateIcons(record_);
  EXPECT_FALSE(fs::exists(Root("Desktop/Orvane Downloader.lnk")));
  ExpectProductLink("Programs/Orvane Downloader/Orvane Downloader.lnk");
  ExpectProductLink("Common Programs/Orvane Downloader/Orvane Downloader.lnk");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ShortcutsTest, CreateShortcutInResults) {
  const std::wstring target = L"C:\\app.exe";
  // An empty target or an empty name gives kE_POINTER before any folder kind is looked at.
  EXPECT_EQ(CreateShortcutIn(L"", L"", L"Name", DESKTOP, L"", L"", L"", L""), kE_POINTER);
  EXPECT_EQ(CreateShortcutIn(target, L"", L"", DESKTOP, L"", L"", L"", L""), kE_POINTER);
  // No Quick Launch folder on this machine: skipped with E_FAIL, nothing made.
  EXPECT_EQ(CreateShortcutIn(target, L"", L"Name", QUICK_LAUNCH, L"", L"", L"", L""), kE_FAIL);
  EXPECT_FALSE(fs::exists(Root("AppData/Microsoft")));
  // A CUSTOM folder that does not exist also fails, and no link is made.
  EXPECT_EQ(CreateShortcutIn(target, WideRoot("missing"), L"Name", CUSTOM, L"", L"", L"", L""),
            kE_FAIL);

  // A custom folder is the working folder itself; icon and arguments are kept.
  fs::create_directories(Root("custom"));
  // The subfolder is given with backslashes, yet the link is found at custom/sub/deeper, so those
  // folders are made below the custom folder.
  EXPECT_EQ(CreateShortcutIn(target, WideRoot("custom"), L"Custom", CUSTOM, L"sub\\deeper",
                             L"About", L"C:\\icon.ico", L"--flag"),
            kS_OK);
  ShellLinkInfo link;
  ASSERT_TRUE(ReadShellLink(WideRoot("custom/sub/deeper/Custom.lnk"), link));
  EXPECT_EQ(link.target, target);
  EXPECT_EQ(link.workingFolder, WideRoot("custom"));
  EXPECT_EQ(link.description, L"About");
  EXPECT_EQ(link.iconPath, L"C:\\icon.ico");
  EXPECT_EQ(link.arguments, L"--flag");
  // Kinds above CUSTOM are the desktop.
  EXPECT_EQ(
      CreateShortcutIn(target, L"", L"Far", static_cast<ShortcutFolderKind>(9), L"", L"", L"", L""),
      kS_OK);
  EXPECT_TRUE(fs::exists(Root("Desktop/Far.lnk")));
}

// Product-named links in the Programs folders and Quick Launch, including the pinned taskbar copy
// and a nested folder, are planted; links of other names or other products must survive.
TEST_F(ShortcutsTest, OldShortcutsGoBeforeNewOnesAreMade) {
  const std::string quickLaunch = "AppData/Microsoft/Internet Explorer/Quick Launch";
  Touch(Root("Programs/Orvane Downloader/Orvane Downloader.lnk"));
  Touch(Root("Programs/Orvane Downloader/Uninstall.lnk"));
  Touch(Root("Common Programs/Orvane Downloader/nested/old.lnk"));
  Touch(Root(quickLaunch + "/Orvane Downloader.lnk"));
  Touch(Root(quickLaunch + "/User Pinned/TaskBar/Orvane Downloader.lnk"));
  Touch(Root(quickLaunch + "/Other.lnk"));
  Touch(Root("Programs/Other Product/Other.lnk"));

  LogCapture log;
  // With false as the second argument, the log starts with "Create Icons for x86" before the
  // desktop line.
  MakeInstallShortcuts(record_, false);
  EXPECT_FALSE(fs::exists(Root("Programs/Orvane Downloader/Uninstall.lnk")));
  EXPECT_FALSE(fs::exists(Root("Common Programs/Orvane Downloader/nested")));
  EXPECT_FALSE(fs::exists(Root(quickLaunch + "/Orvane Downloader.lnk")));
  EXPECT_FALSE(fs::exists(Root(quickLaunch + "/User Pinned/TaskBar/Orvane Downloader.lnk")));
  EXPECT_TRUE(fs::exists(Root(quickLaunch + "/Other.lnk")));
  EXPECT_TRUE(fs::exists(Root("Programs/Other Product/Other.lnk")));
  ExpectProductLink("Programs/Orvane Downloader/Orvane Downloader.lnk");
  ExpectProductLink("Common Programs/Orvane Downloader/Orvane Downloader.lnk");
  ExpectProductLink("Desktop/Orvane Downloader.lnk");
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"Create Icons for x86", "Create DESKTOP Icons Finish."}));
}

TEST_F(ShortcutsTest, RemovalNeverReachesBeyondItsEntry) {
  Touch(Root("Programs/Kept/kept.lnk"));
  Touch(Root("Desktop/kept.lnk"));
  // Each name leads to the shortcut folder itself or above it, so none of these calls may delete
  // anything.
  for (const wchar_t* name : {L"", L".", L"..", L"Kept/..", L"../Programs"}) {
    DeleteShortcutFolder(START_MENU, name);
    DeleteShortcutFolder(DESKTOP, name);
    DeleteShortcutFile(START_MENU, name);
  }
  EXPECT_TRUE(fs::exists(Root("Programs/Kept/kept.lnk")));
  EXPECT_TRUE(fs::exists(Root("Desktop/kept.lnk")));
  // Kinds above COMMON_MENU remove from the desktop.
  DeleteShortcutFile(CUSTOM, L"kept.lnk");
  EXPECT_FALSE(fs::exists(Root("Desktop/kept.lnk")));
  // Deleting a real subfolder removes it with its contents but leaves the Programs folder that
  // holds it.
  DeleteShortcutFolder(START_MENU, L"Kept");
  EXPECT_FALSE(fs::exists(Root("Programs/Kept")));
  EXPECT_TRUE(fs::exists(Root("Programs")));
}

// The user's Programs folder and desktop are the user's to write: a link
// planted as the product's Programs subfolder, or at a shortcut's name (a
// symbolic or hard link to some other file), is not written through; the
// file it leads to keeps its bytes and nothing is made where it points.
TEST_F(ShortcutsTest, NoShortcutIsWrittenThroughAPlantedLink) {
  // The victim lies outside every shortcut folder; each planted link below leads to it.
  const std::string victim = Root("elsewhere/victim.txt");
  Touch(victim);
  fs::create_directories(Root("Programs"));
  // The product's Programs subfolder is a directory link, the desktop link name is a symbolic link
  // and the Common Programs link name is a hard link.
  fs::create_directory_symlink(Root("elsewhere"), Root("Programs/Orvane Downloader"));
  fs::create_directories(Root("Desktop"));
  fs::create_symlink(victim, Root("Desktop/Orvane Downloader.lnk"));
  fs::create_directories(Root("Common Programs/Orvane Downloader"));
  fs::create_hard_link(victim, Root("Common Programs/Orvane Downloader/Orvane Downloader.lnk"));
  CreateIcons(record_);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(victim), bytes));
  // Still "old": no link was written through any of the three.
  EXPECT_EQ(bytes, "old");
  EXPECT_FALSE(fs::exists(Root("elsewhere/Orvane Downloader.lnk")));
}

}  // namespace
