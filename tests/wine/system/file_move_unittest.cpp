// The file layer's moves on Windows, as the extraction puts a finished entry
// in place: an earlier file is replaced, a read-only one once it is made
// writable; folders are told from files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/file_io.h"
#include "wine/system/scratch_folder.h"

namespace {

TEST(FileMoveTest, ReplacesAnEarlierFileAndAReadOnlyOneOnceWritable) {
  ScratchFolder scratch(L"orvane-file-move");
  const std::wstring part = scratch / L"entry.txt.orvane-part";
  const std::wstring target = scratch / L"entry.txt";
  ASSERT_TRUE(WriteWholeFile(target, "old", 3));
  ASSERT_TRUE(WriteWholeFile(part, "new", 3));
  ASSERT_TRUE(ReplaceFileByMove(part, target));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(FileExists(part));

  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteWholeFile(part, "newer", 5));
  ASSERT_TRUE(MakeFileWritable(target));
  EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(ReplaceFileByMove(part, target));
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "newer");

  EXPECT_TRUE(FolderExists(scratch.Path()));
  EXPECT_FALSE(FolderExists(target));
  EXPECT_FALSE(FolderExists(scratch / L"missing"));
  EXPECT_FALSE(MakeFileWritable(scratch / L"missing"));
}

}  // namespace
