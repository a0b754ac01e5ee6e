// The download's progress as every reader takes it: one snapshot the engine
// publishes (bytes, total, the range rows), the one percent made from it and
// the one period at which it is published, painted and sampled.
#pragma once
#include <cstdint>

#include "download/range_item.h"

// The progress period: the engine publishes a new snapshot at most this
// often while bytes arrive, the working page repaints and the run report
// samples at this pace, so nothing a reader shows is older than one period.
constexpr uint32_t kProgressPeriodMs = 100;

struct ProgressSnapshot {
  int32_t initialRanges = 0;
  uint64_t fileSize = 0;
  uint64_t bytesWritten = 0;
  RangeTable ranges;
  // Every mirror failed at once: the run waits for the network (nothing is
  // being fetched, the figures are the last ones).
  bool waitingForNetwork = false;
};

// The share of `total` that `done` bytes are, in percent: 0 when the total
// is 0, at most 100, and below 100 while any byte is missing however large
// the file (the last byte never makes a whole 100 early).
double ProgressPercent(uint64_t done, uint64_t total);

// ProgressPercent cut to a whole number, as the circle, the announcements
// and the run report take it.
int32_t WholePercent(uint64_t done, uint64_t total);

// The summed current speed (bytes/s) of the ranges whose transfers run.
uint32_t RunningSpeed(const RangeTable& ranges);
