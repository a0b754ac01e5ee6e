// Shell links and shortcut folders against Wine's shell.
#include "system/shell_link.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "install/shortcuts.h"
#include "system/com_scope.h"
#include "system/folder_tree.h"
#include "wine/system/scratch_folder.h"

namespace {

// GetFileAttributesW fails for a missing path, so this is true for any existing file or folder.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(ShellLinkWin32, WrittenAndReadBackThroughIShellLink) {
  // COM stays initialized for the whole test, which creating and reading the link through
  // IShellLink needs.
  const ComLibraryScope com;
  ScratchFolder folder(L"orvane-links");
  const std::wstring programFolder = folder / L"Orvane Downloader";
  CreateDirectoryW(programFolder.c_str(), nullptr);
  const std::wstring target = programFolder + L"\\Orvane Downloader.exe";
  // The target need not exist for the link to keep its path.
  ASSERT_EQ(CreateShortcutIn(target, programFolder, L"Orvane Downloader", CUSTOM, L"Menu\\Sub",
                             L"Orvane Downloader Application", L"", L"--runapp"),
            kS_OK);
  ShellLinkInfo link;
  // Only programFolder existed, so CreateShortcutIn itself made Menu\Sub below it; the link is
  // named after the third argument plus ".lnk".
  ASSERT_TRUE(ReadShellLink(programFolder + L"\\Menu\\Sub\\Orvane Downloader.lnk", link));
  EXPECT_EQ(link.target, target);
  // The working folder, the icon (the target at index 0) and the show command were never passed
  // in, so these checks pin down what CreateShortcutIn fills in itself.
  EXPECT_EQ(link.workingFolder, programFolder);
  EXPECT_EQ(link.description, L"Orvane Downloader Application");
  EXPECT_EQ(link.arguments, L"--runapp");
  EXPECT_EQ(link.iconPath, target);
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_EQ(link.showCommand, SW_SHOWNORMAL);

  // A missing base folder fails with kE_FAIL, while an empty target is refused with kE_POINTER.
  EXPECT_EQ(CreateShortcutIn(target, folder / L"missing", L"x", CUSTOM, L"", L"", L"", L""),
            kE_FAIL);
  EXPECT_EQ(CreateShortcutIn(L"", programFolder, L"x", CUSTOM, L"", L"", L"", L""), kE_POINTER);
}

TEST(FolderTreeWin32, RemovesNestedFoldersAndFiles) {
  ScratchFolder folder(L"orvane-tree");
  const std::wstring tree = folder / L"tree";
  // L"" comes first so the tree folder exists before its children; CreateDirectoryW makes only one
  // level at a time.
  for (const wchar_t* sub : {L"", L"\\a", L"\\a\\b", L"\\empty"}) {
    CreateDirectoryW((tree + sub).c_str(), nullptr);
  }
  for (const wchar_t* file : {L"\\top.txt", L"\\a\\b\\deep.txt"}) {
    const HANDLE made = CreateFileW((tree + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
  }
  // A trailing backslash is accepted; after a successful removal, a second call on the missing
  // tree returns false.
  EXPECT_TRUE(DeleteFolderTree(tree + L"\\"));
  EXPECT_FALSE(Exists(tree));
  EXPECT_FALSE(DeleteFolderTree(tree));
}

}  // namespace
