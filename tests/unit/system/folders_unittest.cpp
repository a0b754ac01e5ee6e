/*
 * Tests the folder helpers against a simulated machine whose folders lie below MachineRoot(). It
 * covers joining and trimming paths, creating folder chains one level at a time, and finding the
 * Documents, Downloads, shell, shortcut and Program Files folders. It also reads free disk space.
 * Scoped helpers remove trees or move folders aside so that each case starts from a known layout,
 * and ScopedMachineIni sets the processor and environment values the Program Files cases read.
 * Several cases plant symbolic links to check that nothing is created where a link points.
 */
#include "system/folders.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/query_chains.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

// Turns a path relative to the machine root into the wide form the helpers return, so results can
// be compared directly.
std::wstring InRoot(const std::string& relative) {
  return AnsiToWide(MachineRoot() + "/" + relative);
}

// fs::is_directory follows links, so a link to a folder also counts as a folder here.
bool IsFolder(const std::wstring& path) { return fs::is_directory(fs::path(WideToAnsi(path))); }

// Removes a folder tree below the machine root when the test ends.
class ScopedTree {
 public:
  // Also removes the tree on construction, so leftovers from an earlier run cannot affect the
  // case.
  explicit ScopedTree(const std::string& relative) : path_(MachineRoot() + "/" + relative) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ~ScopedTree() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

// Moves a folder of the machine aside for one scope.
class ScopedMissingFolder {
 public:
  // The rename without error_code throws if the folder is missing or the aside name is taken. The
  // destructor renames it back, so the folder returns even when an ASSERT ends the test early.
  explicit ScopedMissingFolder(const std::string& name)
      : path_(MachineFolder(name)), aside_(path_ + ".aside") {
    fs::rename(path_, aside_);
  }
  ~ScopedMissingFolder() { fs::rename(aside_, path_); }

 private:
  std::string path_, aside_;
};

// Exactly one separator goes between base and more, whichever side already has one. An empty more
// or a lone backslash leaves the base unchanged, and an empty base gives more as it is.
TEST(PathJoinTest, OneSeparatorBetweenTheParts) {
  struct Case {
    const wchar_t* base;
    const wchar_t* more;
    const wchar_t* joined;
  };
  const Case cases[] = {
      {L"/m/Documents", L"Orvane", L"/m/Documents/Orvane"},
      {L"/m/Documents/", L"Orvane", L"/m/Documents/Orvane"},
      {L"/m/Documents", L"/Orvane", L"/m/Documents/Orvane"},
      // Windows-style parts become host paths, trailing separator kept.
      {L"/m/Documents", L"Orvane\\Orvane Downloader\\Log\\",
       L"/m/Documents/Orvane/Orvane Downloader/Log/"},
      {L"/m/Documents", L"\\Orvane", L"/m/Documents/Orvane"},
      {L"/m/Log/", L"install.log", L"/m/Log/install.log"},
      {L"/m/Documents", L"", L"/m/Documents"},
      {L"/m/Documents", L"\\", L"/m/Documents"},
      {L"", L"Orvane", L"Orvane"},
      {L"/", L"Orvane", L"/Orvane"},
  };
  for (const Case& c : cases) {
    // The table has no labels, so the trace names the failing pair in the output.
    SCOPED_TRACE(WideToAnsi(c.base) + " + " + WideToAnsi(c.more));
    EXPECT_EQ(PathJoin(c.base, c.more), c.joined);
  }
}

// A trailing separator is ignored and the root is its own parent. Windows-style paths keep their
// backslashes, a drive root keeps its separator, and a bare name or an empty path gives an empty
// result.
TEST(PathParentTest, RemovesTheLastComponent) {
  struct Case {
    const wchar_t* path;
    const wchar_t* parent;
  };
  const Case cases[] = {
      {L"/m/Documents", L"/m"},
      {L"/m/Documents/", L"/m"},
      {L"/m", L"/"},
      {L"/", L"/"},
      {L"C:\\Users\\me\\Documents", L"C:\\Users\\me"},
      {L"C:\\Users", L"C:\\"},
      {L"Documents", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.path));
    EXPECT_EQ(PathParent(c.path), c.parent);
  }
}

// The callback records each prefix it is asked to create and reports failure. The result therefore
// depends only on the path's length. Example: "/r/a/b/" gives "/r", "/r/a" and "/r/a/b", with no
// fourth attempt for the trailing separator.
TEST(CreateDirectoryChainTest, MakesEachFolderFromTheLeftOnce) {
  struct Case {
    std::wstring path;
    bool result;
    std::vector<std::wstring> made;
  };
  // longest is exactly kMaxPathChars characters: 3 for "/a/" plus kMaxPathChars - 3 x's. tooLong
  // is one more and fails before any attempt, so the limit itself is allowed.
  const std::wstring longest = L"/a/" + std::wstring(kMaxPathChars - 3, L'x');
  const std::wstring tooLong = longest + L"y";
  const Case cases[] = {
      {L"/r/a/b", true, {L"/r", L"/r/a", L"/r/a/b"}},
      // A trailing separator: the last folder is not tried a second time.
      {L"/r/a/b/", true, {L"/r", L"/r/a", L"/r/a/b"}},
      {L"rel/x", true, {L"rel", L"rel/x"}},
      {L"single", true, {L"single"}},
      {L"", true, {}},
      {longest, true, {L"/a", longest}},
      {tooLong, false, {}},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters and the length are traced, which keeps the long cases readable.
    SCOPED_TRACE(WideToAnsi(c.path.substr(0, 40)) + " (" + std::to_string(c.path.size()) + ")");
    std::vector<std::wstring> made;
    const bool result = CreateDirectoryChainWith(c.path, [&made](const std::wstring& folder) {
      made.push_back(folder);
      return false;  // failures of single creations do not matter
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(made, c.made);
  }
}

// Running again over existing folders shows that failed single creations still give true, and that
// a new branch beside existing ones is made.
TEST(CreateDirectoryChainTest, MakesRealFoldersAndAcceptsExistingOnes) {
  ScopedTree tree("chain_test");
  const std::wstring path = InRoot("chain_test/one/two/three/");
  ASSERT_TRUE(CreateDirectoryChain(path));
  EXPECT_TRUE(IsFolder(InRoot("chain_test/one/two/three")));
  // Everything exists now; the single creations fail and the chain still succeeds.
  EXPECT_TRUE(CreateDirectoryChain(InRoot("chain_test/one/two/three")));
  EXPECT_TRUE(CreateDirectoryChain(InRoot("chain_test/one/four")));
  EXPECT_TRUE(IsFolder(InRoot("chain_test/one/four")));
}

// The path is padded to kMaxPathChars + 1. Since chain_long must not exist afterwards, the length
// check comes before any creation.
TEST(CreateDirectoryChainTest, OverlongPathMakesNothing) {
  ScopedTree tree("chain_long");
  std::wstring path = InRoot("chain_long/");
  ASSERT_LT(path.size(), kMaxPathChars);
  path += std::wstring(kMaxPathChars + 1 - path.size(), L'z');
  ASSERT_EQ(path.size(), kMaxPathChars + 1);
  EXPECT_FALSE(CreateDirectoryChain(path));
  EXPECT_FALSE(fs::exists(MachineRoot() + "/chain_long"));
}

// GetDocumentsSubPath turns backslashes into host separators and joins the name. It creates the
// folders only when the last argument is true: Log is made, Cache is not.
TEST(MachineFoldersTest, DocumentsAndItsSubPaths) {
  ScopedTree tree("Documents/Orvane");
  std::wstring documents;
  ASSERT_TRUE(GetDocumentsFolder(documents));
  EXPECT_EQ(documents, InRoot("Documents"));

  const std::wstring logPath =
      GetDocumentsSubPath(L"Orvane\\Orvane Downloader\\Log\\", L"install.log", true);
  EXPECT_EQ(logPath, InRoot("Documents/Orvane/Orvane Downloader/Log/install.log"));
  EXPECT_TRUE(IsFolder(InRoot("Documents/Orvane/Orvane Downloader/Log")));

  EXPECT_EQ(GetDocumentsSubPath(L"", L"KesDebugConfig.ini", false),
            InRoot("Documents/KesDebugConfig.ini"));
  EXPECT_EQ(GetDocumentsSubPath(L"Orvane\\Cache", L"", false), InRoot("Documents/Orvane/Cache"));
  EXPECT_FALSE(fs::exists(MachineRoot() + "/Documents/Orvane/Cache"));
}

// With an empty sub path and an empty name, the result is the Downloads folder itself.
TEST(MachineFoldersTest, DownloadsIsBesideDocuments) {
  ScopedTree tree("Downloads/Orvane");
  const std::wstring package = GetDownloadsSubPath(L"Orvane", L"package.exe", true);
  EXPECT_EQ(package, InRoot("Downloads/Orvane/package.exe"));
  EXPECT_TRUE(IsFolder(InRoot("Downloads/Orvane")));
  EXPECT_EQ(GetDownloadsSubPath(L"", L"", false), InRoot("Downloads"));
}

// A junction (here a symbolic link) planted as the product's download
// folder, or above it: no path, and nothing made where it points.
TEST(MachineFoldersTest, ALinkPlantedAsTheDownloadFolderGivesNoPath) {
  // The link is planted at the last folder and then one level higher, so both the final component
  // and an ancestor are covered.
  const char* planted[] = {"Downloads/Orvane/Orvane Downloader", "Downloads/Orvane"};
  for (const char* at : planted) {
    SCOPED_TRACE(at);
    ScopedTree tree("Downloads/Orvane");
    ScopedTree outside("elsewhere");
    fs::create_directories(MachineRoot() + "/elsewhere");
    // Only the parent of the link's spot is made, so the link is the first entry on the path that
    // is not a real folder.
    fs::create_directories(fs::path(MachineRoot() + "/" + at).parent_path());
    fs::create_symlink(MachineRoot() + "/elsewhere", MachineRoot() + "/" + at);
    EXPECT_EQ(GetDownloadsSubPath(L"Orvane\\Orvane Downloader", L"package.exe", true), L"");
    // elsewhere stays empty: neither a folder nor the file was made through the link.
    EXPECT_TRUE(fs::is_empty(MachineRoot() + "/elsewhere"));
  }
}

// The same for the install log's folder under Documents: a link planted as
// the log folder or above it gives no path, and nothing is made where it
// points.
TEST(MachineFoldersTest, ALinkPlantedAsTheLogFolderGivesNoPath) {
  // The same two spots as for Downloads: the log folder itself, then its ancestor Orvane.
  const char* planted[] = {"Documents/Orvane/Orvane Downloader/Log", "Documents/Orvane"};
  for (const char* at : planted) {
    SCOPED_TRACE(at);
    ScopedTree tree("Documents/Orvane");
    ScopedTree outside("elsewhere");
    fs::create_directories(MachineRoot() + "/elsewhere");
    fs::create_directories(fs::path(MachineRoot() + "/" + at).parent_path());
    fs::create_symlink(MachineRoot() + "/elsewhere", MachineRoot() + "/" + at);
    EXPECT_EQ(GetDocumentsSubPath(L"Orvane\\Orvane Downloader\\Log\\", L"install.log", true), L"");
    EXPECT_TRUE(fs::is_empty(MachineRoot() + "/elsewhere"));
  }
}

// With Documents moved aside, the lookup fails and clears its output. Both sub-path helpers give
// empty, and Documents is not created again.
TEST(MachineFoldersTest, WithoutDocumentsTheSubPathsAreEmpty) {
  ScopedMissingFolder missing("Documents");
  std::wstring documents = L"stale";
  EXPECT_FALSE(GetDocumentsFolder(documents));
  EXPECT_TRUE(documents.empty());
  EXPECT_EQ(GetDocumentsSubPath(L"Orvane", L"install.log", true), L"");
  // Downloads also gives empty, though only Documents was moved aside.
  EXPECT_EQ(GetDownloadsSubPath(L"Orvane", L"package.exe", true), L"");
  EXPECT_FALSE(fs::exists(MachineRoot() + "/Documents"));
}

// The kinds are raw ints cast to the enum so that values outside the named kinds can be passed.
TEST(MachineFoldersTest, ShortcutFolders) {
  struct Case {
    int kind;
    const char* relative;
  };
  const Case cases[] = {
      {DESKTOP, "Desktop"},
      {START_MENU, "Programs"},
      {COMMON_MENU, "Common Programs"},
      {QUICK_LAUNCH, "AppData/Microsoft/Internet Explorer/Quick Launch"},
      {TASKBAR, "AppData/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"},
      {6, "Desktop"},  // any value above CUSTOM is the desktop
      {42, "Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::wstring path;
    EXPECT_TRUE(GetShortcutFolder(static_cast<ShortcutFolderKind>(c.kind), path));
    EXPECT_EQ(path, InRoot(c.relative));
  }
  std::wstring custom = L"stale";
  // CUSTOM is the one kind that fails, and it clears the output.
  EXPECT_FALSE(GetShortcutFolder(CUSTOM, custom));
  EXPECT_TRUE(custom.empty());

  std::wstring appData;
  EXPECT_TRUE(GetAppDataPath(appData));
  EXPECT_EQ(appData, InRoot("AppData"));
}

// Moving AppData aside makes the quick-launch lookup fail too, since that folder lies below
// AppData in the table above. Both calls leave an empty path.
TEST(MachineFoldersTest, MissingShellFolderFailsWithAnEmptyPath) {
  ScopedMissingFolder missing("AppData");
  std::wstring path = L"stale";
  EXPECT_FALSE(GetAppDataPath(path));
  EXPECT_TRUE(path.empty());
  path = L"stale";
  EXPECT_FALSE(GetShortcutFolder(QUICK_LAUNCH, path));
  EXPECT_TRUE(path.empty());
}

// Architecture 9 gives Program Files (x86) unless the native folder is asked for. Native uses
// ProgramW6432, and when that value is empty it falls back to the 32-bit folder. Architecture 0
// gives Program Files either way, and 12 does so when native. The create argument is false here.
TEST(ProgramFilesSubPathTest, NativeOrThirtyTwoBitFolder) {
  struct Case {
    const char* name;
    const char* ini;
    bool native;
    const char* relative;
  };
  const Case cases[] = {
      {"x64, not native", "processor_architecture=9\n", false, "Program Files (x86)"},
      {"x64, native", "processor_architecture=9\n", true, "Program Files"},
      {"x64, native, ProgramW6432 unset", "processor_architecture=9\nenv.ProgramW6432=\n", true,
       "Program Files (x86)"},
      {"x86, native", "processor_architecture=0\n", true, "Program Files"},
      {"x86, not native", "processor_architecture=0\n", false, "Program Files"},
      {"ARM64, native", "processor_architecture=12\n", true, "Program Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMachineIni machine(c.ini);
    std::wstring path;
    EXPECT_TRUE(GetProgramFilesSubPath(L"Orvane\\Orvane Downloader", false, c.native, path));
    EXPECT_EQ(path, InRoot(std::string(c.relative) + "/Orvane/Orvane Downloader"));
  }
}

// A ProgramW6432 that names another folder is taken as the native folder, and the create argument
// true makes the whole path.
TEST(ProgramFilesSubPathTest, NativeFolderIsWhatProgramW6432Names) {
  ScopedTree tree("Elsewhere");
  ScopedMachineIni machine("processor_architecture=9\nenv.ProgramW6432=" + MachineRoot() +
                           "/Elsewhere/Programme\n");
  std::wstring path;
  EXPECT_TRUE(GetProgramFilesSubPath(L"Orvane", true, true, path));
  EXPECT_EQ(path, InRoot("Elsewhere/Programme/Orvane"));
  EXPECT_TRUE(IsFolder(path));
}

TEST(ProgramFilesSubPathTest, CreateAnswersWhatTheChainAnswers) {
  ScopedTree tree("Program Files (x86)/Orvane");
  ScopedMachineIni machine("processor_architecture=9\n");
  std::wstring path;
  const std::wstring longSub = L"Orvane\\" + std::wstring(kMaxPathChars, L'q');
  // A sub path longer than kMaxPathChars makes the chain fail, so the call gives false and no part
  // of Orvane is created.
  EXPECT_FALSE(GetProgramFilesSubPath(longSub, true, false, path));
  EXPECT_FALSE(fs::exists(MachineRoot() + "/Program Files (x86)/Orvane"));

  // The trailing backslash comes back as a trailing "/" in the result.
  EXPECT_TRUE(GetProgramFilesSubPath(L"Orvane\\Orvane Downloader\\", true, false, path));
  EXPECT_EQ(path, InRoot("Program Files (x86)/Orvane/Orvane Downloader/"));
  EXPECT_TRUE(IsFolder(path));
}

// Each drive letter, lower case included, reports the free space of the machine root's volume. The
// expected value is free blocks times fragment size in MB. Example: 1,000,000 blocks of 4096 bytes
// give 4096000000 / 1048576 = 3906.25 MB.
TEST(DiskFreeSpaceTest, EveryDriveIsTheMachineRootsVolume) {
  struct statvfs volume;
  ASSERT_EQ(statvfs(MachineRoot().c_str(), &volume), 0);
  const double expectedMb = static_cast<double>(volume.f_bfree) * volume.f_frsize / 1048576.0;
  for (wchar_t drive : {L'C', L'c', L'Z'}) {
    SCOPED_TRACE(static_cast<char>(drive));
    const uint64_t freeMb = GetDiskFreeSpaceMB(drive);
    EXPECT_GT(freeMb, 0u);
    // Other writers on the volume may move it a little between the readings.
    EXPECT_NEAR(static_cast<double>(freeMb), expectedMb, 512.0);
  }
}

}  // namespace
