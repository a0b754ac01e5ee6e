// Tick count and local time from Windows.
#include <windows.h>

#include "system/format_text.h"
#include "system/tick_count.h"

uint32_t GetTickCount32() { return GetTickCount(); }

LocalDateTime GetLocalDateTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalDateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
