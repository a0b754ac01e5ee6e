#include "download/download_progress.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DownloadProgress, WholePercentIsTheShareRoundedDownAndBelowHundredWhileAByteIsMissing) {
  struct Case {
    uint64_t done;
    uint64_t total;
    int32_t whole;
  };
  constexpr uint64_t k4G = uint64_t{1} << 32;
  const Case cases[] = {
      {0, 0, 0},               // nothing known yet
      {5, 0, 0},               // no total: no share
      {0, 1000, 0},            // nothing written
      {9, 1000, 0},            // 0.9 %
      {10, 1000, 1},           // exactly 1 %
      {996, 1000, 99},         // 99.6 %: the page text rounds, this does not
      {999, 1000, 99},         // the last byte missing
      {1000, 1000, 100},       // complete
      {1200, 1000, 100},       // more than the total counts as complete
      {k4G - 2, k4G - 1, 99},  // the largest 32-bit file, its last byte missing
      {k4G / 2, k4G, 50},      // half of 4 GiB
      {3 * k4G, 4 * k4G, 75},  // beyond 32 bits
      {(uint64_t{1} << 62) - 1, uint64_t{1} << 62, 99},  // a byte short of 2^62
      {uint64_t{1} << 62, uint64_t{1} << 62, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholePercent(c.done, c.total), c.whole) << c.done << " of " << c.total;
    EXPECT_EQ(static_cast<int32_t>(ProgressPercent(c.done, c.total)), c.whole)
        << c.done << " of " << c.total;
  }
}

TEST(DownloadProgress, PercentKeepsItsFraction) {
  EXPECT_DOUBLE_EQ(ProgressPercent(1, 8), 12.5);
  EXPECT_DOUBLE_EQ(ProgressPercent(996, 1000), 99.6);
  EXPECT_LT(ProgressPercent((uint64_t{1} << 62) - 1, uint64_t{1} << 62), 100.0);
}

TEST(DownloadProgress, RunningSpeedSumsOnlyTheRangesWhoseTransfersRun) {
  RangeTable ranges;
  const struct {
    int32_t status;
    uint32_t speed;
  } rows[] = {{E_Status_Runing, 100000}, {E_Status_Runing, 50000},      {E_Status_Succeed, 999},
              {E_Status_Fail, 7},        {E_Status_StopByDispatch, 11}, {E_Status_Replaced, 13}};
  int32_t id = 0;
  for (const auto& row : rows) {
    RangeItem range;
    range.id = id;
    range.status = row.status;
    range.speed = row.speed;
    ranges[id++] = range;
  }
  EXPECT_EQ(RunningSpeed(ranges), 150000u);
  EXPECT_EQ(RunningSpeed(RangeTable()), 0u);
}

}  // namespace
