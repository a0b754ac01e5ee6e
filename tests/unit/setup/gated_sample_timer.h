// A sampler timer for tests: each sampling gets a number of periods, then
// waits until cancelled, so a test knows exactly how many samples were taken.
#pragma once
#include <condition_variable>
#include <mutex>

#include "setup/progress_sampler.h"

class GatedSampleTimer : public ISampleTimer {
 public:
  explicit GatedSampleTimer(int periods) : periods_(periods) {}
  bool WaitPeriod() override {
    std::unique_lock<std::mutex> hold(lock_);
    if (given_ < periods_ && !cancelled_) {
      ++given_;
      changed_.notify_all();
      return true;
    }
    changed_.wait(hold, [this] { return cancelled_; });
    return false;
  }
  void Cancel() override {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    changed_.notify_all();
  }
  void Rearm() override {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = false;
    given_ = 0;
  }
  // Waits until this sampling has had all its periods (the sample of the
  // last one is taken before the sampler waits again).
  void WaitUntilSpent() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return given_ == periods_; });
  }

 private:
  const int periods_;
  std::mutex lock_;
  std::condition_variable changed_;
  int given_ = 0;
  bool cancelled_ = false;
};
