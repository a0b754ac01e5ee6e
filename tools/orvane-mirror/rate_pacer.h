// Spaces sends out in time so that together they average no more than a
// given number of bytes per second. Shared by threads when it stands for
// the whole mirror's bandwidth.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

class RatePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // `bytesPerSecond` must not be 0.
  explicit RatePacer(uint64_t bytesPerSecond) : rate_(bytesPerSecond) {}

  // Books `bytes` and answers the time at which they may be sent. Time not
  // used by anyone is not saved up: an idle pacer does not allow a burst.
  Clock::time_point Reserve(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point start = std::max(Clock::now(), next_);
    next_ = start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(bytes) / rate_));
    return start;
  }

  uint64_t Rate() const { return rate_; }

 private:
  std::mutex mutex_;
  const uint64_t rate_;
  Clock::time_point next_{};
};
