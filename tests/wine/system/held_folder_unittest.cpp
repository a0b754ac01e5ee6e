// The held folder's share mode on the Windows layer: while the extraction
// holds a folder, it cannot be renamed or deleted (so no junction can take
// its place), files are still made in it, and once let go it moves again.
#include "system/held_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "wine/system/scratch_folder.h"

namespace {

TEST(HeldFolderWin32Test, NoRenameOrDeleteWhileHeld) {
  ScratchFolder scratch(L"orvane-held-folder");
  const std::wstring folder = scratch / L"bin";
  const std::wstring moved = scratch / L"moved";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  {
    auto held = HeldFolder::Open(folder);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(MoveFileW(folder.c_str(), moved.c_str()));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    std::ofstream((folder + L"\\file.txt").c_str()) << "made inside";
    EXPECT_EQ(GetFileAttributesW((folder + L"\\file.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  }
  EXPECT_TRUE(MoveFileW(folder.c_str(), moved.c_str())) << GetLastError();
  EXPECT_EQ(HeldFolder::Open(folder), nullptr);  // gone
  const std::wstring file = moved + L"\\file.txt";
  EXPECT_EQ(HeldFolder::Open(file), nullptr);  // no folder
}

}  // namespace
