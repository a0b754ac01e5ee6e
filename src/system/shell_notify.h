// Telling the running programs that system settings changed.
#pragma once

// Sends WM_SETTINGCHANGE with SPI_SETNONCLIENTMETRICS to all top-level
// windows (HWND_BROADCAST), synchronously. Recorded in the machine root on
// the host.
void BroadcastNonClientMetricsChange();
