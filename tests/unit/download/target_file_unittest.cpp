// The target file: a refused write is known at the write, offsets past 4 GiB
// land where they belong.
#include "download/target_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/text_convert.h"

namespace {

class TargetFileTest : public testing::Test {
 protected:
  TargetFileTest() {
    char pattern[] = "/tmp/orvane-target-XXXXXX";
    folder_ = mkdtemp(pattern) != nullptr ? pattern : "";
    path_ = folder_ + "/target.bin";
  }
  ~TargetFileTest() override {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  std::string ReadBack(int64_t offset, size_t length) const {
    std::string bytes(length, '\0');
    std::ifstream file(path_, std::ios::binary);
    file.seekg(offset);
    file.read(&bytes[0], static_cast<std::streamsize>(length));
    bytes.resize(file ? length : static_cast<size_t>(file.gcount()));
    return bytes;
  }
  std::string folder_;
  std::string path_;
};

// The file may not grow past its limit (EFBIG, as a full disk gives ENOSPC).
// A small write that crosses it is refused by WriteAt itself: a buffered
// stream would have taken it, counted it, and lost it at a later flush.
TEST_F(TargetFileTest, AWriteTheSystemRefusesFailsAtOnceAndStaysFailed) {
  ASSERT_FALSE(folder_.empty());
  TargetFile file;
  std::string error;
  ASSERT_TRUE(file.Open(AnsiToWide(path_), error)) << error;
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool below = file.WriteAt(0, "0123456789", 10, error);
  const bool crossing = file.WriteAt(9995, "0123456789", 10, error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);

  EXPECT_TRUE(below);
  EXPECT_FALSE(crossing);
  EXPECT_NE(error.find("write"), std::string::npos) << error;
  std::string flushError;
  EXPECT_FALSE(file.Flush(flushError)) << "a refused write must fail the flush as well";
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadBack(0, 10), "0123456789");
}

TEST_F(TargetFileTest, OffsetsPast32BitsAreWrittenWhereTheyBelong) {
  ASSERT_FALSE(folder_.empty());
  TargetFile file;
  std::string error;
  ASSERT_TRUE(file.Open(AnsiToWide(path_), error)) << error;
  // A sparse file: only the written bytes take room.
  const int64_t offsets[] = {0x7FFFFFF0ll, 0x80000000ll, 0x100000005ll};
  for (int64_t offset : offsets) {
    if (!file.WriteAt(offset, "xyz", 3, error)) GTEST_SKIP() << "no sparse 4 GiB file: " << error;
  }
  EXPECT_TRUE(file.Flush(error)) << error;
  EXPECT_EQ(file.Close(), 0);
  for (int64_t offset : offsets) EXPECT_EQ(ReadBack(offset, 3), "xyz") << offset;
  EXPECT_EQ(std::filesystem::file_size(path_), 0x100000008ull);
}

TEST_F(TargetFileTest, WritesWithoutAnOpenFileFail) {
  TargetFile file;
  std::string error;
  EXPECT_FALSE(file.WriteAt(0, "x", 1, error));
  EXPECT_FALSE(file.Open(AnsiToWide(folder_ + "/missing/target.bin"), error));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Close(), 0);
}

}  // namespace
