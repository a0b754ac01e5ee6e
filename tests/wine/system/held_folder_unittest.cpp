// The held folder on the Windows layer: a folder is held, a folder link
// (a host symbolic link, which Wine shows as a reparse point) and a file are
// refused, judged from the handle. The share mode itself (no delete or
// rename while held) is Windows' own: Wine keeps no share modes for folders,
// so it cannot be seen here.
#include "system/held_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "wine/system/scratch_folder.h"

namespace {

TEST(HeldFolderWin32Test, HoldsFoldersAndRefusesLinksAndFiles) {
  ScratchFolder scratch(L"orvane-held-folder");
  const std::wstring folder = scratch / L"bin";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = folder + L"\\file.txt";
  { std::ofstream(file.c_str()) << "made inside"; }
  EXPECT_NE(HeldFolder::Open(folder), nullptr);
  EXPECT_EQ(HeldFolder::Open(file), nullptr);
  EXPECT_EQ(HeldFolder::Open(scratch / L"missing"), nullptr);

  const wchar_t* root = _wgetenv(L"ORVANE_TEST_LINKS");
  ASSERT_NE(root, nullptr) << "ORVANE_TEST_LINKS is not set (run through run_win32_unittests)";
  EXPECT_EQ(HeldFolder::Open(std::wstring(root) + L"\\folder-link"), nullptr);
  EXPECT_NE(HeldFolder::Open(std::wstring(root) + L"\\outside"), nullptr);
}

}  // namespace
