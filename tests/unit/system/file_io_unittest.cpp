#include "system/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "unit/system/machine_test_support.h"

namespace {

TEST(FileIoTest, WholeFileRoundTripAndDelete) {
  // A name beyond ASCII and bytes that are not text.
  const std::wstring path = AnsiToWide(MachineRoot() + "/file_io_\xC3\xA9t\xC3\xA9.bin");
  const std::string bytes("\0\x01\xFFline\r\n\0end", 13);
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_TRUE(FileExists(path));
  std::string read = "stale";
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, bytes);

  EXPECT_TRUE(WriteWholeFile(path, ""));
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "");

  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(DeleteFileAt(path));
  read = "kept";
  EXPECT_FALSE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "kept");
}

// The entry files of an installation are made this way: a name that exists,
// or a link planted at it, is refused and what the link points at is left
// alone.
TEST(FileIoTest, ANewFileIsRefusedWhereANameOrALinkIsAlready) {
  const std::string base = MachineRoot() + "/file_io_new";
  const std::wstring path = AnsiToWide(base + ".part");
  const std::wstring aim = AnsiToWide(base + ".aim");
  DeleteFileAt(path);
  ASSERT_TRUE(WriteWholeFile(aim, "protected"));

  std::FILE* made = CreateNewStdioFile(path);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::fwrite("new", 1, 3, made), 3u);
  EXPECT_EQ(std::fclose(made), 0);
  std::string read;
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "new");
  EXPECT_EQ(CreateNewStdioFile(path), nullptr);  // the file is there

  ASSERT_TRUE(DeleteFileAt(path));
  ASSERT_EQ(symlink((base + ".aim").c_str(), (base + ".part").c_str()), 0);
  EXPECT_EQ(CreateNewStdioFile(path), nullptr);  // a link to a file
  ASSERT_TRUE(DeleteFileAt(path));
  ASSERT_EQ(symlink((base + ".gone").c_str(), (base + ".part").c_str()), 0);
  EXPECT_EQ(CreateNewStdioFile(path), nullptr);  // a link to nothing yet
  EXPECT_FALSE(FileExists(AnsiToWide(base + ".gone")));
  ASSERT_TRUE(ReadWholeFile(aim, read));
  EXPECT_EQ(read, "protected");
  DeleteFileAt(path);
  DeleteFileAt(aim);
}

}  // namespace
