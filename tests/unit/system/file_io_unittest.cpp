#include "system/file_io.h"

#include <gtest/gtest.h>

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

}  // namespace
