#include "download/streamed_block_digests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Result = StreamedBlockDigests::Result;

constexpr uint64_t kBlock = 8;

// A 20-byte file in blocks of 8: two full blocks and a short last one.
std::string Content() { return "abcdefghijklmnopqrst"; }

std::vector<std::string> ExpectedDigests(const std::string& content) {
  std::vector<std::string> digests;
  for (size_t at = 0; at < content.size(); at += kBlock) {
    const std::string block = content.substr(at, kBlock);
    digests.push_back(DigestToHex(Md5Digest(block.data(), block.size()), true));
  }
  return digests;
}

struct Write {
  int32_t writer;
  int64_t offset;
  std::string bytes;
};

struct Case {
  const char* what;
  std::vector<Write> writes;
  std::vector<Result> expected;
};

}  // namespace

TEST(StreamedBlockDigestsTest, BlockResultsFollowWhoWroteWhatInWhichOrder) {
  const std::string c = Content();
  const std::vector<Case> cases = {
      {"one range writes the file in order, in uneven pieces",
       {{0, 0, c.substr(0, 5)}, {0, 5, c.substr(5, 9)}, {0, 14, c.substr(14)}},
       {Result::kGood, Result::kGood, Result::kGood}},
      {"two ranges meeting at a block boundary",
       {{0, 0, c.substr(0, 8)}, {1, 8, c.substr(8)}},
       {Result::kGood, Result::kGood, Result::kGood}},
      {"a flipped byte in the middle block",
       {{0, 0, c.substr(0, 10) + "X" + c.substr(11)}},
       {Result::kGood, Result::kBad, Result::kGood}},
      {"a split inside the middle block leaves it to the file",
       {{0, 0, c.substr(0, 12)}, {1, 12, c.substr(12)}},
       {Result::kGood, Result::kUnknown, Result::kGood}},
      {"an overlap of one byte written twice",
       {{0, 0, c.substr(0, 13)}, {1, 12, c.substr(12)}},
       {Result::kGood, Result::kUnknown, Result::kGood}},
      {"a repair from the block's first byte replaces a bad digest",
       {{0, 0, "XXXXXXXX" + c.substr(8)}, {5, 0, c.substr(0, 8)}},
       {Result::kGood, Result::kGood, Result::kGood}},
      {"a later write into a verified block makes it unknown again",
       {{0, 0, c}, {3, 3, "d"}},
       {Result::kUnknown, Result::kGood, Result::kGood}},
      {"an unfinished block is unknown",
       {{0, 0, c.substr(0, 19)}},
       {Result::kGood, Result::kGood, Result::kUnknown}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StreamedBlockDigests digests;
    digests.Reset(c.size(), kBlock, ExpectedDigests(c));
    for (const Write& write : test.writes)
      digests.OnWrite(write.writer, write.offset, write.bytes.data(), write.bytes.size());
    ASSERT_EQ(digests.BlockCount(), test.expected.size());
    bool allGood = true;
    for (size_t k = 0; k < test.expected.size(); ++k) {
      EXPECT_EQ(digests.BlockResult(k), test.expected[k]) << "block " << k;
      allGood = allGood && test.expected[k] == Result::kGood;
    }
    EXPECT_EQ(digests.AllGood(), allGood);
  }
}

// A digest list that does not fit the file's length vouches for nothing.
TEST(StreamedBlockDigestsTest, ListOfTheWrongLengthSwitchesItOff) {
  const std::string c = Content();
  std::vector<std::string> digests = ExpectedDigests(c);
  digests.pop_back();
  StreamedBlockDigests streamed;
  streamed.Reset(c.size(), kBlock, digests);
  streamed.OnWrite(0, 0, c.data(), c.size());
  EXPECT_FALSE(streamed.Enabled());
  EXPECT_FALSE(streamed.AllGood());
  EXPECT_EQ(streamed.BlockResult(0), Result::kUnknown);
}

// A block found bad is handed out as soon as its last byte is written, once
// for each range that wrote it whole and bad: a repair that is bad as well is
// handed out again (it tells which mirror not to ask next).
TEST(StreamedBlockDigestsTest, ABadBlockIsHandedOutWhenItsLastByteArrives) {
  const std::string c = Content();
  StreamedBlockDigests digests;
  digests.Reset(c.size(), kBlock, ExpectedDigests(c));
  const std::string bad = c.substr(0, 2) + "X" + c.substr(3, 5);
  digests.OnWrite(0, 0, bad.data(), 7);
  EXPECT_TRUE(digests.TakeNewlyBad().empty()) << "the block is not complete yet";
  digests.OnWrite(0, 7, bad.data() + 7, 1);
  EXPECT_EQ(digests.TakeNewlyBad(), std::vector<size_t>{0});
  EXPECT_TRUE(digests.TakeNewlyBad().empty()) << "taken already";
  // A repair that is bad again, and a bad last block.
  digests.OnWrite(5, 0, bad.data(), bad.size());
  const std::string badEnd = c.substr(16, 3) + "X";
  digests.OnWrite(1, 16, badEnd.data(), badEnd.size());
  EXPECT_EQ(digests.TakeNewlyBad(), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(digests.BlockResult(0), Result::kBad);
  // A new run hands out again.
  digests.Reset(c.size(), kBlock, ExpectedDigests(c));
  digests.OnWrite(0, 0, bad.data(), bad.size());
  EXPECT_EQ(digests.TakeNewlyBad(), std::vector<size_t>{0});
}

// A block two ranges wrote is read back once; a bad one is handed out like
// one found as it was written, a good one counts as verified until a range
// writes into it again.
TEST(StreamedBlockDigestsTest, ABlockReadBackIsDueOnceAndABadOneIsHandedOut) {
  const std::string c = Content();
  StreamedBlockDigests digests;
  digests.Reset(c.size(), kBlock, ExpectedDigests(c));
  digests.OnWrite(0, 0, c.data(), 12);
  digests.OnWrite(1, 12, c.data() + 12, 8);
  EXPECT_FALSE(digests.ReadBackDue(0)) << "verified as written";
  EXPECT_TRUE(digests.ReadBackDue(1));
  EXPECT_FALSE(digests.ReadBackDue(3)) << "no such block";
  digests.OnReadBack(1, true);
  EXPECT_FALSE(digests.ReadBackDue(1));
  EXPECT_EQ(digests.BlockResult(1), Result::kGood);
  EXPECT_TRUE(digests.AllGood());
  EXPECT_TRUE(digests.TakeNewlyBad().empty());
  digests.OnWrite(2, 9, c.data() + 9, 1);
  EXPECT_EQ(digests.BlockResult(1), Result::kUnknown);
  EXPECT_FALSE(digests.ReadBackDue(1)) << "read back once a run";

  digests.Reset(c.size(), kBlock, ExpectedDigests(c));
  digests.OnWrite(0, 0, c.data(), 12);
  digests.OnWrite(1, 12, c.data() + 12, 8);
  digests.OnReadBack(1, false);
  EXPECT_EQ(digests.TakeNewlyBad(), std::vector<size_t>{1});
  EXPECT_FALSE(digests.ReadBackDue(1));
}
