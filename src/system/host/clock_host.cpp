// Tick count and local time on the host.
#include <time.h>

#include "system/format_text.h"
#include "system/tick_count.h"

uint32_t GetTickCount32() {
  // Milliseconds of the monotonic clock, cut to 32 bits: the same wrap-around
  // as GetTickCount, which callers handle with unsigned differences.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t millis =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(millis);
}

LocalDateTime GetLocalDateTime() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}
