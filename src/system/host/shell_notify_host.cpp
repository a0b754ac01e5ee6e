/*
 * Records a non-client metrics settings broadcast as a shell record instead of sending it.
 */
#include "system/host/shell_record.h"
#include "system/shell_notify.h"

void BroadcastNonClientMetricsChange() {
  AppendShellRecord(ShellRecord{"SendMessage", "WM_SETTINGCHANGE", "HWND_BROADCAST",
                                "SPI_SETNONCLIENTMETRICS", "", 0});
}
