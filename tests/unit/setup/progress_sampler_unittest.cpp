#include "setup/progress_sampler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "unit/setup/gated_sample_timer.h"

namespace {

// A clock that moves only when the sampler waits: each period is exactly
// 100 ms of fake time, and the sampling ends after `periods` of them.
class FakeClockTimer : public ISampleTimer {
 public:
  FakeClockTimer(uint32_t start, int periods) : now(start), left_(periods) {}
  bool WaitPeriod() override {
    if (cancelled_ || left_ == 0) return false;
    --left_;
    now += static_cast<uint32_t>(kProgressSamplePeriod.count());
    return true;
  }
  void Cancel() override { cancelled_ = true; }
  void Rearm() override { cancelled_ = false; }

  uint32_t now;

 private:
  int left_;
  bool cancelled_ = false;
};

RangeItem Range(int32_t status, uint32_t speed) {
  RangeItem item;
  item.status = status;
  item.speed = speed;
  return item;
}

ProgressSnapshot Snapshot(uint64_t written, uint64_t size) {
  ProgressSnapshot snapshot;
  snapshot.bytesWritten = written;
  snapshot.fileSize = size;
  return snapshot;
}

TEST(ProgressSampler, SamplesOncePerPeriodOfTheClockWhateverElseHappens) {
  // A 6 MiB package of which 3 MiB arrive evenly over ten seconds; the
  // engine is there from the third period on.
  const uint32_t start = 50000;
  FakeClockTimer clock(start, 100);
  std::vector<uint32_t> sampledAt;
  std::vector<ProgressSample> samples;
  auto probe = [&](ProgressSample& sample) {
    const uint32_t elapsed = clock.now - start;
    if (elapsed < 300) return false;
    ProgressSnapshot snapshot = Snapshot(uint64_t{3} * 1024 * 1024 * elapsed / 10000, 6u << 20);
    snapshot.ranges[0] = Range(E_Status_Runing, 100000);
    snapshot.ranges[1] = Range(E_Status_Runing, 50000);
    snapshot.ranges[2] = Range(E_Status_Succeed, 999);  // ended ranges do not count
    sample = MakeProgressSample(snapshot, clock.now, start, elapsed >= 5000);
    sampledAt.push_back(elapsed);
    return true;
  };
  RunProgressSampling(clock, probe, [&](const ProgressSample& s) { samples.push_back(s); });

  ASSERT_EQ(samples.size(), 98u);
  for (size_t i = 0; i < sampledAt.size(); ++i) EXPECT_EQ(sampledAt[i], 300 + 100 * i);
  const ProgressSample& last = samples.back();  // what the end report carries
  EXPECT_EQ(last.percent, 50);
  EXPECT_EQ(last.speed, 150000);
  EXPECT_EQ(last.averageSpeed, 314572);  // 3 MiB in 10 s
  EXPECT_TRUE(last.usingFallback);
  EXPECT_FALSE(samples.front().usingFallback);
}

TEST(ProgressSampler, ASampleTakesTheFiguresTheDownloadPageShows) {
  struct Case {
    const char* name;
    uint64_t written, size;
    uint32_t now, startTick;
    int32_t percent, average;
  } cases[] = {
      {"transferring", 1u << 20, 4u << 20, 12000, 10000, 25, 524288},
      {"truncated percent", 999, 1000, 2000, 1000, 99, 999},
      {"nothing yet", 0, 4u << 20, 2000, 1000, 0, 0},
      {"complete: no percent", 4u << 20, 4u << 20, 5000, 1000, 0, 1048576},
      {"size unknown", 0, 0, 2000, 1000, 0, 0},
      {"no time passed", 500, 1000, 1000, 1000, 50, 0},
      // The counts are read as 32-bit numbers, as the page shows them.
      {"beyond 4 GiB", (uint64_t{1} << 32) + 100, (uint64_t{1} << 32) + 400, 2000, 1000, 25, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgressSample sample =
        MakeProgressSample(Snapshot(c.written, c.size), c.now, c.startTick, false);
    EXPECT_EQ(sample.percent, c.percent);
    EXPECT_EQ(sample.averageSpeed, c.average);
    EXPECT_EQ(sample.speed, 0);
  }
}

TEST(ProgressSampler, StopEndsTheThreadAndNoSampleFollowsIt) {
  std::mutex lock;
  std::condition_variable changed;
  int sunk = 0;
  ProgressSampler sampler(
      [](ProgressSample& sample) {
        sample.percent = 7;
        return true;
      },
      [&](const ProgressSample& sample) {
        EXPECT_EQ(sample.percent, 7);
        std::lock_guard<std::mutex> hold(lock);
        ++sunk;
        changed.notify_all();
      },
      std::make_unique<GatedSampleTimer>(3));
  for (int round = 1; round <= 2; ++round) {
    sampler.Start();
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return sunk == 3 * round; });
    }
    sampler.Stop();  // wakes the waiting timer and joins
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(sunk, 3 * round);
  }
  sampler.Stop();  // a second stop does nothing
}

}  // namespace
