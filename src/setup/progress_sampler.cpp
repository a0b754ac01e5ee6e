/*
 * Turns the engine's progress snapshots into report samples and runs the sampling on a worker
 * thread paced by a cancellable timer. Start rearms the timer and launches RunProgressSampling,
 * which loops until Cancel; Stop cancels and then joins.
 */
#include "setup/progress_sampler.h"

#include <utility>

#include "setup/download_page.h"

ProgressSample MakeProgressSample(const ProgressSnapshot& snapshot, uint32_t nowMs,
                                  uint32_t startTickMs, bool usingFallback) {
  const uint64_t done = static_cast<uint32_t>(snapshot.bytesWritten);
  const uint64_t total = static_cast<uint32_t>(snapshot.fileSize);
  ProgressSample sample;
  // The percent comes from the download page's own text builder, so the report and the page agree.
  sample.percent = MakeDownloadPageTexts(done, total, 0).percentValue;
  sample.speed = static_cast<int32_t>(RunningSpeed(snapshot.ranges));
  sample.averageSpeed = static_cast<int32_t>(AverageSpeed(done, nowMs, startTickMs));
  sample.usingFallback = usingFallback;
  return sample;
}

bool SteadySampleTimer::WaitPeriod() {
  std::unique_lock<std::mutex> hold(lock_);
  // The predicate makes a Cancel that came before the wait return at once, and it ignores spurious
  // wakeups.
  wake_.wait_for(hold, period_, [this] { return cancelled_; });
  return !cancelled_;
}

void SteadySampleTimer::Cancel() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
  }
  wake_.notify_all();
}

void SteadySampleTimer::Rearm() {
  std::lock_guard<std::mutex> hold(lock_);
  cancelled_ = false;
}

void RunProgressSampling(ISampleTimer& timer, const ProgressProbe& probe,
                         const ProgressSink& sink) {
  while (timer.WaitPeriod()) {
    ProgressSample sample;
    if (probe(sample)) sink(sample);
  }
}

ProgressSampler::ProgressSampler(ProgressProbe probe, ProgressSink sink,
                                 std::unique_ptr<ISampleTimer> timer)
    : probe_(std::move(probe)), sink_(std::move(sink)), timer_(std::move(timer)) {}

ProgressSampler::~ProgressSampler() { Stop(); }

void ProgressSampler::Start() {
  std::lock_guard<std::mutex> hold(lock_);
  if (thread_.joinable()) {
    timer_->Cancel();
    thread_.join();
  }
  // An earlier Cancel leaves cancelled_ set, and without this the new loop would end at once.
  timer_->Rearm();
  thread_ = std::thread([this] { RunProgressSampling(*timer_, probe_, sink_); });
}

void ProgressSampler::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  timer_->Cancel();
  if (thread_.joinable()) thread_.join();
}
