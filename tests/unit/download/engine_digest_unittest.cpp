// Digests of files: whole, by block, and the open file's position.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "download/file_digest.h"
#include "download/target_file.h"
#include "system/md5.h"
#include "system/memory_read_at_source.h"

namespace {

class EngineDigestTest : public testing::Test {
 protected:
  EngineDigestTest() {
    path_ = (std::filesystem::temp_directory_path() /
             ("orvane-digest-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
                .string();
  }
  ~EngineDigestTest() override { std::remove(path_.c_str()); }

  FILE* Write(const std::string& bytes) {
    FILE* file = std::fopen(path_.c_str(), "w+b");
    if (file != nullptr) std::fwrite(bytes.data(), 1, bytes.size(), file);
    return file;
  }
  static std::string Hex(const std::string& bytes) {
    return DigestToHex(Md5Digest(bytes.data(), bytes.size()), true);
  }

  std::string path_;
};

TEST_F(EngineDigestTest, BlocksAreFixedSizeWithTheRemainderLast) {
  std::string bytes(2500, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const struct {
    size_t size;
    size_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {1000, 1}, {1001, 2}, {2500, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    FILE* file = Write(bytes.substr(0, c.size));
    ASSERT_NE(file, nullptr);
    std::fseek(file, 17 < c.size ? 17 : 0, SEEK_SET);
    const long before = std::ftell(file);
    std::vector<std::string> digests;
    ASSERT_TRUE(BlockMd5List(file, 1000, digests));
    EXPECT_EQ(std::ftell(file), before);
    ASSERT_EQ(digests.size(), c.blocks);
    for (size_t k = 0; k < c.blocks; ++k) {
      EXPECT_EQ(digests[k], Hex(bytes.substr(k * 1000, std::min<size_t>(1000, c.size - k * 1000))));
    }
    std::string whole;
    ASSERT_TRUE(FileDigestText(file, whole));
    EXPECT_EQ(whole, Hex(bytes.substr(0, c.size)));
    EXPECT_EQ(std::ftell(file), before);
    std::fclose(file);
    std::array<uint8_t, 16> digest{};
    ASSERT_TRUE(Md5OfFile(path_, digest));
    EXPECT_EQ(DigestToHex(digest, true), Hex(bytes.substr(0, c.size)));
  }
}

TEST_F(EngineDigestTest, MissingFilesAndNullHandlesAreRefused) {
  std::array<uint8_t, 16> digest{};
  EXPECT_FALSE(Md5OfFile(path_ + ".missing", digest));
  std::vector<std::string> digests;
  EXPECT_FALSE(BlockMd5List(nullptr, 1000, digests));
  std::string text;
  EXPECT_FALSE(FileDigestText(nullptr, text));
}

// A span past 4 GiB of a sparse file is read where it lies, and the file's
// position (past 4 GiB too) is kept.
TEST_F(EngineDigestTest, ASpanPast32BitOffsetsIsReadWhereItLies) {
  FILE* file = Write("");
  ASSERT_NE(file, nullptr);
  const int64_t at = 0x100000005ll;
  if (!SeekFile64(file, at) || std::fwrite("xyz", 1, 3, file) != 3 || std::fflush(file) != 0) {
    std::fclose(file);
    GTEST_SKIP() << "no sparse file past 4 GiB here";
  }
  std::vector<char> buffer;
  std::string text;
  EXPECT_TRUE(RangeDigestText(file, static_cast<uint64_t>(at), 3, buffer, text));
  EXPECT_EQ(text, Hex("xyz"));
  EXPECT_TRUE(RangeDigestText(file, static_cast<uint64_t>(at) - 2, 2, buffer, text));
  EXPECT_EQ(text, Hex(std::string(2, '\0')));
  EXPECT_EQ(TellFile64(file), at + 3);
  std::fclose(file);
}

// A held target read back once against the block digests: one verdict per
// block, the short last block included; digests that do not fit the size
// read nothing.
TEST_F(EngineDigestTest, BlockMatchesOfASource) {
  std::string bytes(2500, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::vector<std::string> digests = {Hex(bytes.substr(0, 1000)),
                                            Hex(bytes.substr(1000, 1000)), Hex(bytes.substr(2000))};
  std::string damaged = bytes;
  damaged[1500] ^= 1;
  damaged[2499] ^= 1;
  std::vector<bool> good;
  ASSERT_TRUE(ReadBlockMatches(MemoryReadAtSource(damaged), 1000, digests, good));
  EXPECT_EQ(good, (std::vector<bool>{true, false, false}));
  ASSERT_TRUE(ReadBlockMatches(MemoryReadAtSource(bytes), 1000, digests, good));
  EXPECT_EQ(good, (std::vector<bool>{true, true, true}));

  EXPECT_FALSE(BlockDigestsFit(2500, 1000, {digests[0], digests[1]}));
  EXPECT_FALSE(BlockDigestsFit(0, 1000, {}));
  EXPECT_FALSE(ReadBlockMatches(MemoryReadAtSource(bytes.substr(0, 2000)), 1000, digests, good));
  EXPECT_TRUE(good.empty());

  std::string whole;
  ASSERT_TRUE(SourceDigestText(MemoryReadAtSource(bytes), whole));
  EXPECT_EQ(whole, Hex(bytes));
}

}  // namespace
