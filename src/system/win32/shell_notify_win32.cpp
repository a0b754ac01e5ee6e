/*
 * Broadcasts to every top-level window that the non-client metrics changed.
 */
#include <windows.h>

#include "system/shell_notify.h"

void BroadcastNonClientMetricsChange() {
  SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
}
