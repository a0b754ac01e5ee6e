// The download page's picture and texts.
#include "setup/download_page.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kFrom = 0x111111;
constexpr uint32_t kTo = 0x222222;

// Which picture each quadrant of a 20 x 20 wipe shows, sampled inside it.
struct Quadrants {
  uint32_t topRight, bottomRight, bottomLeft, topLeft;
};

Quadrants Wipe(int percent) {
  std::vector<uint32_t> from(400, kFrom), to(400, kTo), out;
  CircularWipe(from, to, 20, 20, percent, out);
  auto at = [&](int x, int y) { return out[static_cast<size_t>(y * 20 + x)]; };
  // Samples just behind the end of each quarter of the sweep.
  return {at(17, 8), at(11, 17), at(2, 11), at(8, 2)};
}

TEST(CircularWipe, SweepsClockwiseFromTwelveOClock) {
  struct Case {
    int percent;
    Quadrants expected;
  } cases[] = {
      {-5, {kFrom, kFrom, kFrom, kFrom}}, {0, {kFrom, kFrom, kFrom, kFrom}},
      {26, {kTo, kFrom, kFrom, kFrom}},   {51, {kTo, kTo, kFrom, kFrom}},
      {76, {kTo, kTo, kTo, kFrom}},       {99, {kTo, kTo, kTo, kTo}},
      {100, {kTo, kTo, kTo, kTo}},        {150, {kTo, kTo, kTo, kTo}},
  };
  for (const Case& k : cases) {
    const Quadrants q = Wipe(k.percent);
    EXPECT_EQ(q.topRight, k.expected.topRight) << k.percent;
    EXPECT_EQ(q.bottomRight, k.expected.bottomRight) << k.percent;
    EXPECT_EQ(q.bottomLeft, k.expected.bottomLeft) << k.percent;
    EXPECT_EQ(q.topLeft, k.expected.topLeft) << k.percent;
  }
}

TEST(CircularWipe, PicturesSmallerThanTheAreaGiveBlack) {
  std::vector<uint32_t> small(10, kFrom), out;
  CircularWipe(small, small, 20, 20, 50, out);
  EXPECT_EQ(out, std::vector<uint32_t>(400, 0));
}

TEST(SpeedSampler, SamplesAtMostOnceASecondUnlessTheShownSpeedIsZero) {
  SpeedSampler sampler;
  EXPECT_EQ(sampler.Update(0, 500), 0u);                // nothing yet: sampled again
  EXPECT_EQ(sampler.Update(1000, 1000), 2000u);         // 1000 bytes in 0.5 s
  EXPECT_EQ(sampler.Update(5000, 1900), 2000u);         // within the second: kept
  EXPECT_EQ(sampler.Update(3u << 20, 11001), 314441u);  // (3 MiB - 1000) / 10.001 s
}

// While the run waits for the network nothing arrives: the page keeps the
// last speed, and the first sample after the wait counts from its end.
TEST(SpeedSampler, KeepsTheLastSpeedWhileTheRunWaitsForTheNetwork) {
  SpeedSampler sampler;
  EXPECT_EQ(sampler.Update(1000, 500), 2000u);
  EXPECT_EQ(sampler.Update(1000, 5000, true), 2000u);
  EXPECT_EQ(sampler.Update(1000, 30000, true), 2000u);
  EXPECT_EQ(sampler.Update(3000, 31001), 1998u);  // 2000 bytes in 1.001 s
  // Without the wait the same silence shows 0.
  SpeedSampler silent;
  EXPECT_EQ(silent.Update(1000, 500), 2000u);
  EXPECT_EQ(silent.Update(1000, 5000), 0u);
}

TEST(DownloadPageTexts, ShowSpeedAndPercentOnlyWhileBytesArrive) {
  // 3 MB in 10 seconds.
  EXPECT_EQ(AverageSpeed(3u << 20, 10000, 0), 314572u);
  const DownloadPageTexts moving = MakeDownloadPageTexts(3u << 20, 10u << 20, 314572);
  EXPECT_TRUE(moving.transferring);
  EXPECT_EQ(moving.speed, L"307.20KB/s");
  EXPECT_EQ(moving.percent, L"30%");

  // The text rounds to the nearest whole percent, the statistics' value is
  // cut. (No exact halves here: their rounding is the C library's.)
  struct Percent {
    uint64_t done, total;
    const wchar_t* text;
    int value;
  } percents[] = {{996, 1000, L"100%", 99}, {994, 1000, L"99%", 99},   {1, 1000, L"0%", 0},
                  {6, 1000, L"1%", 0},      {4243, 10000, L"42%", 42}, {4251, 10000, L"43%", 42}};
  for (const Percent& k : percents) {
    const DownloadPageTexts t = MakeDownloadPageTexts(k.done, k.total, 1);
    EXPECT_TRUE(t.transferring);
    EXPECT_EQ(t.percent, k.text) << k.done << "/" << k.total;
    EXPECT_EQ(t.percentValue, k.value) << k.done << "/" << k.total;
  }

  struct Case {
    uint64_t done, total;
    TextId text;
  } waiting[] = {{0, 0, TextId::kGatheringInformation},
                 {0, 100, TextId::kCheckingData},
                 {100, 100, TextId::kCheckingData}};
  for (const Case& k : waiting) {
    const DownloadPageTexts t = MakeDownloadPageTexts(k.done, k.total, 0);
    EXPECT_FALSE(t.transferring);
    EXPECT_EQ(TextNumber(t.waitingText), TextNumber(k.text)) << k.done << "/" << k.total;
  }
}

}  // namespace
