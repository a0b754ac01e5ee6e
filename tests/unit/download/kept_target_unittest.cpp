// A target an earlier run left: verified blocks kept, the holes of the
// others fetched, a block without holes fetched whole.
#include "download/kept_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/file_digest.h"
#include "support/memory_read_at_source.h"
#include "system/md5.h"
#include "unit/download/fetch_span_text.h"

namespace {

// Bytes without a zero among them, as written package bytes mostly are.
std::string Written(size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 31 + seed) % 251);
  return bytes;
}

TEST(KeptTargetTest, HolesOfABlock) {
  constexpr size_t kRun = kUnwrittenRunBytes;
  struct Row {
    const char* name;
    std::string block;  // at offset 1000
    std::string expected;
  };
  const std::string w = Written(3 * kRun, 1);
  const std::string z(kRun, '\0');
  const std::string far(kHoleJoinBytes + 1, 'x');
  const Row rows[] = {
      {"a stopped range: written, then zeros", w + z, "13288-17383"},
      {"a range that started inside: zeros, then written", z + w, "1000-5095"},
      {"zeros shorter than a run are package bytes: no hole", w + std::string(kRun - 1, '\0') + w,
       ""},
      {"a hole's ends between steps", Written(1000, 3) + std::string(5000, '\0') + Written(1000, 5),
       "2000-6999"},
      {"all zeros: the whole block", z + z, "1000-9191"},
      {"no hole", w, ""},
      {"near holes are one span", z + w + z, "1000-21479"},
      {"holes further apart stay apart", z + far + z,
       "1000-5095 " + std::to_string(1000 + kRun + far.size()) + "-" +
           std::to_string(1000 + 2 * kRun + far.size() - 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<FetchSpan> spans;
    EXPECT_EQ(AppendBlockHoles(row.block.data(), row.block.size(), 1000, spans),
              !row.expected.empty());
    EXPECT_EQ(SpansText(spans), row.expected);
  }
}

TEST(KeptTargetTest, VerifiedBlocksKeptAndTheOthersHolesToFetch) {
  constexpr size_t kBlock = 4 * kUnwrittenRunBytes;
  // Block 0 has zeros of its own, longer than a hole.
  std::string package = Written(3 * kBlock + 100, 7);
  std::fill(package.begin() + 100, package.begin() + 100 + 2 * kUnwrittenRunBytes, '\0');
  std::vector<std::string> digests;
  for (size_t at = 0; at < package.size(); at += kBlock)
    digests.push_back(
        DigestToHex(Md5Digest(package.data() + at, std::min(kBlock, package.size() - at)), true));
  // Block 0 as the package (its zeros verified with it); block 1 written up
  // to its middle; block 2 other bytes without a hole; the short last block
  // never written.
  std::string target = package;
  std::fill(target.begin() + kBlock + kBlock / 2, target.begin() + 2 * kBlock, '\0');
  target[2 * kBlock + 5] ^= 0x40;
  std::fill(target.begin() + 3 * kBlock, target.end(), '\0');
  MemoryReadAtSource source(target);
  KeptTarget kept;
  ASSERT_TRUE(ReadKeptTarget(source, kBlock, digests, kept));
  EXPECT_EQ(kept.verified, (std::vector<bool>{true, false, false, false}));
  const auto span = [](size_t first, size_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
  };
  EXPECT_EQ(SpansText(kept.toFetch), span(kBlock + kBlock / 2, 2 * kBlock - 1) + " " +
                                         span(2 * kBlock, 3 * kBlock - 1) + " " +
                                         span(3 * kBlock, package.size() - 1));
  // Digests that do not fit the size: nothing is read.
  digests.pop_back();
  EXPECT_FALSE(ReadKeptTarget(source, kBlock, digests, kept));
}

}  // namespace
