// Digests of held sources: whole, a span, and block by block.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "download/file_digest.h"
#include "support/memory_read_at_source.h"
#include "system/held_file.h"
#include "system/md5.h"
#include "system/text_convert.h"

namespace {

class EngineDigestTest : public testing::Test {
 protected:
  EngineDigestTest() {
    path_ = (std::filesystem::temp_directory_path() /
             ("orvane-digest-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
                .string();
  }
  ~EngineDigestTest() override { std::remove(path_.c_str()); }

  static std::string Hex(const std::string& bytes) {
    return DigestToHex(Md5Digest(bytes.data(), bytes.size()), true);
  }

  std::string path_;
};

// The whole digest reads the source in pieces of 1 MiB: sizes around a
// piece's end come out as one digest of every byte.
TEST_F(EngineDigestTest, WholeDigestOfASourceTakesEveryByteOnce) {
  std::string bytes(2 * 1048576 + 3, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{1048575}, size_t{1048576}, size_t{1048577}, bytes.size()}) {
    std::string whole;
    ASSERT_TRUE(SourceDigestText(MemoryReadAtSource(bytes.substr(0, size)), whole)) << size;
    EXPECT_EQ(whole, Hex(bytes.substr(0, size))) << size;
  }
}

// A span past 4 GiB of a sparse held file is read where it lies.
TEST_F(EngineDigestTest, ASpanPast32BitOffsetsIsReadWhereItLies) {
  const int64_t at = 0x100000005ll;
  {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.seekp(at);
    file.write("xyz", 3);
    file.flush();
    if (!file) GTEST_SKIP() << "no sparse file past 4 GiB here";
  }
  std::string error;
  const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(AnsiToWide(path_), error);
  ASSERT_TRUE(held) << error;
  std::vector<char> buffer;
  std::string text;
  EXPECT_TRUE(RangeDigestText(*held, static_cast<uint64_t>(at), 3, buffer, text));
  EXPECT_EQ(text, Hex("xyz"));
  EXPECT_TRUE(RangeDigestText(*held, static_cast<uint64_t>(at) - 2, 2, buffer, text));
  EXPECT_EQ(text, Hex(std::string(2, '\0')));
  EXPECT_FALSE(RangeDigestText(*held, static_cast<uint64_t>(at) + 1, 3, buffer, text));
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
