#include "download/progress_publisher.h"

#include <utility>

ProgressPublisher::ProgressPublisher() : latest_(std::make_shared<const ProgressSnapshot>()) {}

bool ProgressPublisher::Due(uint32_t now, bool force) const {
  return force || now - publishedTick_.load() >= kProgressPeriodMs;
}

void ProgressPublisher::Publish(ProgressSnapshot snapshot, uint32_t now) {
  // Made outside the lock: a reader waits for the swap of a pointer only.
  auto next = std::make_shared<const ProgressSnapshot>(std::move(snapshot));
  std::shared_ptr<const ProgressSnapshot> previous;
  {
    std::lock_guard<std::mutex> hold(lock_);
    previous = std::exchange(latest_, std::move(next));
  }
  publishedTick_ = now;
  // `previous` (possibly the last reference to a large range table) is
  // freed here, outside the lock.
}

std::shared_ptr<const ProgressSnapshot> ProgressPublisher::Latest() const {
  std::lock_guard<std::mutex> hold(lock_);
  return latest_;
}
