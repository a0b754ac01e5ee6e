// The download's progress as the end report carries it, sampled at a fixed
// pace on a thread of its own while a download runs: the report's speeds do
// not depend on how often, or whether, the window repaints.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "download/downloader.h"

// One sample: the values the end report names progress_rate, speed,
// average_speed and amazon_download.
struct ProgressSample {
  int32_t percent = 0;         // whole percent written while bytes arrive; 0 before and after
  int32_t speed = 0;           // sum of the current speeds of the running ranges (bytes/s)
  int32_t averageSpeed = 0;    // bytes written / seconds since the download started
  bool usingFallback = false;  // the fallback mirror is in use
};

// The sample of the engine's progress `snapshot` at tick `nowMs` for a
// download started at tick `startTickMs`. The byte counts are taken as
// unsigned 32-bit numbers, as the download page shows them.
ProgressSample MakeProgressSample(const ProgressSnapshot& snapshot, uint32_t nowMs,
                                  uint32_t startTickMs, bool usingFallback);

// The sampler's pace: a sample every progress period, the pace at which the
// working page repaints and the age of the engine's published progress, so
// the last sample before the download ends is at most that much older than
// what the page last showed.
constexpr std::chrono::milliseconds kProgressSamplePeriod{kProgressPeriodMs};

// What the sampler waits on between two samples.
class ISampleTimer {
 public:
  virtual ~ISampleTimer() = default;
  // Waits one period; false (at once) once Cancel was called.
  virtual bool WaitPeriod() = 0;
  // Ends the current and every later wait until Rearm.
  virtual void Cancel() = 0;
  virtual void Rearm() = 0;
};

// Waits on the steady clock; a Cancel wakes the wait at once.
class SteadySampleTimer : public ISampleTimer {
 public:
  explicit SteadySampleTimer(std::chrono::milliseconds period = kProgressSamplePeriod)
      : period_(period) {}
  bool WaitPeriod() override;
  void Cancel() override;
  void Rearm() override;

 private:
  const std::chrono::milliseconds period_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool cancelled_ = false;
};

// Asks for a sample (false: nothing to sample now, e.g. the engine has
// ended) and hands each one on.
using ProgressProbe = std::function<bool(ProgressSample&)>;
using ProgressSink = std::function<void(const ProgressSample&)>;

// The sampling itself, on the calling thread: after each period the probe
// is asked and its sample handed to the sink, until the timer is cancelled.
void RunProgressSampling(ISampleTimer& timer, const ProgressProbe& probe, const ProgressSink& sink);

// Runs RunProgressSampling on a thread of its own between Start and Stop.
class ProgressSampler {
 public:
  ProgressSampler(ProgressProbe probe, ProgressSink sink,
                  std::unique_ptr<ISampleTimer> timer = std::make_unique<SteadySampleTimer>());
  // Stops and joins the thread.
  ~ProgressSampler();
  ProgressSampler(const ProgressSampler&) = delete;
  ProgressSampler& operator=(const ProgressSampler&) = delete;

  // Starts sampling (after stopping a sampling still running).
  void Start();
  // Ends sampling; when it returns, the sink is not called again.
  void Stop();

 private:
  const ProgressProbe probe_;
  const ProgressSink sink_;
  const std::unique_ptr<ISampleTimer> timer_;
  std::mutex lock_;  // Start and Stop from different threads
  std::thread thread_;
};
