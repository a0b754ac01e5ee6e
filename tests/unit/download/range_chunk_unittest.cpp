/*
 * Checks FitChunk, which places a received chunk (at file offset offset, bytes long) against a
 * range that still needs pos through end: it reports a gap when the chunk begins after pos,
 * otherwise how many leading bytes to skip and how many to take.
 */
#include "download/range_chunk.h"

#include <gtest/gtest.h>

namespace {

TEST(RangeChunk, ARangeTakesOnlyTheBytesFromItsPositionToItsEnd) {
  struct Case {
    const char* name;
    int64_t pos, end, offset;
    size_t bytes;
    bool gap;
    size_t skip, take;
  };
  // From the file's start, offset 0 and 150 bytes with pos 100 skips 100 and takes 50. A longer
  // chunk takes at most end - pos + 1, here 100. A pos past end takes nothing.
  const Case cases[] = {
      {"at the position, inside", 100, 199, 100, 50, false, 0, 50},
      {"at the position, to the last byte", 100, 199, 100, 100, false, 0, 100},
      {"longer than the range", 100, 199, 100, 500, false, 0, 100},
      {"from the file's start (no Range header)", 100, 199, 0, 150, false, 100, 50},
      {"wholly before the position", 100, 199, 90, 5, false, 5, 0},
      {"ends at the position", 100, 199, 90, 10, false, 10, 0},
      {"before, through and past the range", 100, 199, 0, 1000, false, 100, 100},
      {"ahead of the position", 100, 199, 101, 10, true, 0, 0},
      {"a full range takes nothing", 200, 199, 200, 10, false, 0, 0},
      {"an end moved below the position", 150, 120, 150, 10, false, 0, 0},
      {"an empty chunk", 100, 199, 100, 0, false, 0, 0},
      {"beyond 4 GiB", int64_t{5} << 32, (int64_t{5} << 32) + 9, int64_t{5} << 32, 64, false, 0,
       10},
  };
  for (const Case& c : cases) {
    const ChunkFit fit = FitChunk(c.pos, c.end, c.offset, c.bytes);
    EXPECT_EQ(fit.gap, c.gap) << c.name;
    EXPECT_EQ(fit.skip, c.skip) << c.name;
    EXPECT_EQ(fit.take, c.take) << c.name;
  }
}

}  // namespace
