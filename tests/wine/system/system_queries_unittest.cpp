// The system queries against a real Windows (Wine): the folders, versions,
// processor and code pages that the Windows layer reads from the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

// True only when the path exists and carries the directory bit. INVALID_FILE_ATTRIBUTES has every
// bit set, so it must be refused before the bit test.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The size check comes first so that the subtraction cannot wrap. An empty tail matches any text.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The length GetTempPathW returns leaves out the NUL, so the string ends at the path, with its
// trailing backslash. When the call fails the length is 0 and the result is empty.
std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  return std::wstring(buffer, length);
}

// A fresh folder below the temporary folder, removed with its content at the end.
class ScopedTempTree {
 public:
  // The process id in the name, as in "orvane-chain-1234", keeps concurrent test processes apart.
  // The constructor creates nothing, so each test makes the root itself.
  explicit ScopedTempTree(const std::wstring& name)
      : root_(TempFolder() + name + L"-" + std::to_wstring(GetCurrentProcessId())) {}
  // Removal runs whether or not the tree was ever created. For a root that does not exist, the
  // calls simply fail.
  ~ScopedTempTree() { Remove(root_); }
  const std::wstring& Root() const { return root_; }

 private:
  // Deletes depth first, because RemoveDirectoryW removes only an empty folder. The "." and ".."
  // entries are skipped so that the recursion never reaches the folder itself or its parent.
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring root_;
};

// Puts an environment variable back as it was.
class ScopedEnvironment {
 public:
  // Records whether the variable existed at all, so the destructor can tell an empty value from an
  // absent one.
  explicit ScopedEnvironment(const char* name) : name_(name) {
    had_ = GetEnvironmentText(name_, value_);
  }
  // Passing nullptr to SetEnvironmentVariableA deletes the variable, which restores the case where
  // it was absent.
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_.c_str(), had_ ? value_.c_str() : nullptr); }

 private:
  std::string name_, value_;
  bool had_ = false;
};

// A 64-bit build runs only on 64-bit Windows. A 32-bit build asks whether it runs under WOW64, and
// a failed IsWow64Process counts as no.
bool Is64BitWindows() {
  if (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Points at a vector only during one GetWindowsVersion call in VersionQueriesAgree. CollectLine
// drops every line while it is null.
std::vector<std::string>* g_lines = nullptr;
int CollectLine(const char* text) {
  if (g_lines != nullptr) g_lines->push_back(text);
  return 1;
}

TEST(WindowsFoldersTest, DocumentsExistsAndDownloadsIsBesideIt) {
  std::wstring documents;
  ASSERT_TRUE(GetDocumentsFolder(documents));
  EXPECT_TRUE(IsFolder(documents)) << WideToAnsi(documents);

  // Downloads is expected beside Documents. Empty sub-folder and file arguments give the bare
  // folder.
  const std::wstring expected = PathParent(documents) + L"\\Downloads";
  EXPECT_EQ(GetDownloadsSubPath(L"", L"", false), expected);
  EXPECT_EQ(GetDownloadsSubPath(L"Orvane", L"package.exe", false),
            expected + L"\\Orvane\\package.exe");
  EXPECT_EQ(GetDocumentsSubPath(L"Orvane\\Log\\", L"install.log", false),
            documents + L"\\Orvane\\Log\\install.log");
}

TEST(WindowsFoldersTest, ShellFoldersAnswer) {
  std::wstring desktop, appData, quickLaunch;
  ASSERT_TRUE(GetShortcutFolder(DESKTOP, desktop));
  EXPECT_TRUE(IsFolder(desktop)) << WideToAnsi(desktop);
  ASSERT_TRUE(GetAppDataPath(appData));
  EXPECT_TRUE(IsFolder(appData)) << WideToAnsi(appData);
  ASSERT_TRUE(GetShortcutFolder(QUICK_LAUNCH, quickLaunch));
  EXPECT_EQ(quickLaunch, appData + L"\\Microsoft\\Internet Explorer\\Quick Launch");
  std::wstring programs;
  EXPECT_TRUE(GetShortcutFolder(START_MENU, programs));
  EXPECT_FALSE(programs.empty());
}

TEST(WindowsFoldersTest, ProgramFilesOfThisProcessAndTheNativeOne) {
  const bool x64 = IsX64System();
  std::wstring plain, native;
  ASSERT_TRUE(GetProgramFilesSubPath(L"Orvane\\Orvane Downloader", false, false, plain));
  ASSERT_TRUE(GetProgramFilesSubPath(L"Orvane\\Orvane Downloader", false, true, native));

  // A 32-bit process on 64-bit Windows is shown the 32-bit folder.
  const bool wow64 = sizeof(void*) == 4 && x64;
  EXPECT_TRUE(EndsWith(plain, wow64 ? L"\\Program Files (x86)\\Orvane\\Orvane Downloader"
                                    : L"\\Program Files\\Orvane\\Orvane Downloader"))
      << WideToAnsi(plain);
  // On 64-bit Windows the native folder must be ProgramW6432 plus the sub-path. With one Program
  // Files folder only, native and plain must agree.
  if (x64) {
    std::string programW6432;
    ASSERT_TRUE(GetEnvironmentText("ProgramW6432", programW6432));
    EXPECT_EQ(native, AnsiToWide(programW6432) + L"\\Orvane\\Orvane Downloader");
    EXPECT_TRUE(EndsWith(native, L"\\Program Files\\Orvane\\Orvane Downloader"));
  } else {
    EXPECT_EQ(native, plain);
  }

  // Without ProgramW6432 the native choice falls back to the plain folder.
  ScopedEnvironment restore("ProgramW6432");
  // `restore` undoes this deletion when the test ends, even when an ASSERT returns early.
  ASSERT_TRUE(SetEnvironmentVariableA("ProgramW6432", nullptr));
  std::wstring fallback;
  ASSERT_TRUE(GetProgramFilesSubPath(L"Orvane\\Orvane Downloader", false, true, fallback));
  EXPECT_EQ(fallback, plain);
}

TEST(WindowsFoldersTest, CreateDirectoryChainOnRealFolders) {
  ScopedTempTree tree(L"orvane-chain");
  const std::wstring deep = tree.Root() + L"\\one\\two\\three\\";
  ASSERT_TRUE(CreateDirectoryChain(deep));  // "C:" and existing parents fail harmlessly
  EXPECT_TRUE(IsFolder(tree.Root() + L"\\one\\two\\three"));
  EXPECT_TRUE(CreateDirectoryChain(tree.Root() + L"\\one\\four"));
  EXPECT_TRUE(IsFolder(tree.Root() + L"\\one\\four"));

  std::wstring tooLong = tree.Root() + L"\\long\\";
  // The filler brings the string to exactly kMaxPathChars + 1 characters, one over the limit. For
  // example, a 40-character prefix and a limit of 100 get 61 letters, 101 in all.
  tooLong += std::wstring(kMaxPathChars + 1 - tooLong.size(), L'z');
  EXPECT_FALSE(CreateDirectoryChain(tooLong));
  // The refusal must come before anything is made, so not even the "long" parent may exist
  // afterwards.
  EXPECT_FALSE(IsFolder(tree.Root() + L"\\long"));
}

TEST(WindowsFoldersTest, DiskFreeSpace) {
  EXPECT_GT(GetDiskFreeSpaceMB(L'C'), 0u);
  EXPECT_GT(GetDiskFreeSpaceMB(L'c'), 0u);
  // A letter that names no drive answers 0.
  const DWORD drives = GetLogicalDrives();
  wchar_t missing = 0;
  // Takes the first letter from D to Y whose bit in the GetLogicalDrives mask (bit 0 for A) is
  // clear. With only C and Z mapped, bit 3 is clear and D is picked.
  for (wchar_t letter = L'D'; letter <= L'Y' && missing == 0; ++letter) {
    if ((drives & (1u << (letter - L'A'))) == 0) missing = letter;
  }
  ASSERT_NE(missing, 0);
  EXPECT_EQ(GetDiskFreeSpaceMB(missing), 0u);
}

TEST(WindowsSystemTest, X64MatchesTheProcessorAndTheProcess) {
  EXPECT_EQ(IsX64System(), Is64BitWindows());
  NativeSystemInfo info;
  SafeGetNativeSystemInfo(info);
  EXPECT_GE(info.numberOfProcessors, 1u);
  EXPECT_EQ(info.pageSize, 4096u);
}

TEST(WindowsSystemTest, VersionQueriesAgree) {
  std::vector<std::string> lines;
  // The collector is hooked to the log only around GetWindowsVersion, so the lines of other
  // queries stay out of `lines`.
  g_lines = &lines;
  GetLog().SetLineSink(&CollectLine);
  uint32_t major = 0, minor = 0, build = 0;
  GetWindowsVersion(major, minor, build);
  GetLog().SetLineSink(nullptr);
  g_lines = nullptr;

  EXPECT_GE(major, 6u);
  // ntdll answers, so the chain stops at the second method.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "First get window version failed. Do second method.");
  EXPECT_EQ(lines[1], "Window Version : " + std::to_string(major) + "," + std::to_string(minor));

  // The live flag and name are compared with the ...Of functions fed the same three numbers, so
  // the query and the mapping must agree.
  EXPECT_EQ(IsWin7OrLater(), major > 6 || (major == 6 && minor >= 1));
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_EQ(GetWindowsVersionFlag(), WindowsVersionFlagOf(major, minor, build));
  EXPECT_EQ(GetWindowsVersionName(), WindowsVersionNameOf(major, minor, build));
  EXPECT_NE(GetWindowsVersionName(), "xp");
}

TEST(WindowsTextTest, AnsiRoundTrip) {
  std::string ascii;
  for (char c = 1; c > 0; ++c) ascii.push_back(c);  // 0x01 to 0x7F
  const std::wstring wide = AnsiToWide(ascii);
  ASSERT_EQ(wide.size(), ascii.size());
  // Index 0x40 holds 'A' because the string starts at 0x01, not at 0.
  EXPECT_EQ(wide[0x41 - 1], L'A');
  EXPECT_EQ(WideToAnsi(wide), ascii);
  EXPECT_EQ(WideToOem(L"install.log"), "install.log");
  EXPECT_EQ(AnsiToWide(""), L"");
  // This check runs only under code page 1252, where byte 0xE9 stands for U+00E9.
  if (GetACP() == 1252) {
    EXPECT_EQ(AnsiToWide("caf\xE9"), L"caf\u00E9");
    EXPECT_EQ(WideToAnsi(L"caf\u00E9"), "caf\xE9");
  }
  // Lower-casing is expected to reach Latin-1 and Cyrillic capitals, not only ASCII.
  EXPECT_EQ(LowerWide(L"SETUP_\u00C4\u0416.EXE"), L"setup_\u00E4\u0436.exe");
}

TEST(WindowsMiscTest, ProfileFile) {
  ScopedTempTree tree(L"orvane-misc");
  ASSERT_TRUE(CreateDirectoryChain(tree.Root()));
  const std::wstring profile = tree.Root() + L"\\KesDebugConfig.ini";
  ASSERT_TRUE(
      WriteWholeFile(profile, "[root]\r\nshow_info_view=1\r\nsetup_test_language=1049\r\n"));
  EXPECT_EQ(ReadProfileInt(profile, L"root", L"show_info_view", 0), 1);
  // The section "ROOT" must read [root], so section names match without regard to case.
  EXPECT_EQ(ReadProfileInt(profile, L"ROOT", L"setup_test_language", 0), 1049);
  // A key that is absent gives the default passed in, 7 here.
  EXPECT_EQ(ReadProfileInt(profile, L"root", L"missing", 7), 7);
}

TEST(WindowsMiscTest, IdentifiersAndModulePath) {
  const std::string guid = NewGuidText();
  EXPECT_EQ(guid.size(), 32u);
  // GUID text is expected as 32 upper-case hex digits with no braces or dashes. Tokens below use
  // lower case, and each pair of calls must differ.
  EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
  EXPECT_NE(NewGuidText(), guid);

  const std::string token = NewRandomToken();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  EXPECT_NE(NewRandomToken(), token);

  const std::wstring module = GetModuleFilePath();
  // The path is lower-cased first so that a ".EXE" suffix passes as well.
  EXPECT_TRUE(EndsWith(LowerWide(module), L".exe")) << WideToAnsi(module);
  EXPECT_TRUE(FileExists(module));
}

}  // namespace
