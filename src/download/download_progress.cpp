#include "download/download_progress.h"

#include <cmath>

double ProgressPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  if (done >= total) return 100;
  const double percent = static_cast<double>(done) * 100.0 / static_cast<double>(total);
  // In a file of more than 2^53 bytes the last bytes' share rounds to 100 in
  // a double: what is still missing keeps it below.
  return percent < 100 ? percent : std::nextafter(100.0, 0.0);
}

int32_t WholePercent(uint64_t done, uint64_t total) {
  return static_cast<int32_t>(ProgressPercent(done, total));
}

uint32_t RunningSpeed(const RangeTable& ranges) {
  uint32_t speed = 0;
  for (const auto& entry : ranges) {
    if (entry.second.status == E_Status_Runing) speed += entry.second.speed;
  }
  return speed;
}
