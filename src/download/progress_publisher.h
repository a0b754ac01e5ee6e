// The engine's progress for readers that must not wait for the engine (a
// window painting while the transfers write): the engine hands over a new
// snapshot under its own lock, at most once a progress period while bytes
// arrive and at once when a range or the run changes; readers take the
// latest one, shared and never changed, under a lock of the publisher's
// own that is held for nothing but the hand-over. Nothing here calls out.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "download/download_progress.h"

class ProgressPublisher {
 public:
  ProgressPublisher();

  // A snapshot is due at tick `now`: `force`, or a period has passed since
  // the last one.
  bool Due(uint32_t now, bool force) const;
  // Hands `snapshot` to the readers, taken at tick `now`.
  void Publish(ProgressSnapshot snapshot, uint32_t now);
  // The latest snapshot (an empty one before the first).
  std::shared_ptr<const ProgressSnapshot> Latest() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const ProgressSnapshot> latest_;
  std::atomic<uint32_t> publishedTick_{0};
};
