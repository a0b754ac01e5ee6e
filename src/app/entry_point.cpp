/*
 * Drives the setup process from start to end. It opens the debug view when its switch is on,
 * starts the install log and sends each logged line to that view, and logs the version and system
 * facts. It then calls the platform steps in a fixed order, from COM start-up through the modal
 * setup dialog to COM shut-down. The sink reaches the platform through a pointer that is published
 * only after the view exists and is cleared before returning.
 */
#include "app/entry_point.h"

#include <atomic>

#include "config/product_answers.h"
#include "system/debug_switches.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/windows_version.h"

namespace {

// The log sink is a plain function; it reaches the platform through this.
std::atomic<EntryPointPlatform*> g_infoViewPlatform{nullptr};

// Always returns 1. Before ShowInfoViewIfEnabled stores the platform, and after RunEntryPoint
// clears it, lines are dropped here.
int InfoViewLineSink(const char* text) {
  EntryPointPlatform* platform = g_infoViewPlatform.load();
  if (platform != nullptr) platform->AppendToInfoView(text);
  return 1;
}

std::wstring InstallLogPath() {
  const std::wstring sub = GetProductFolderName() + L"\\Log\\";
  return GetDocumentsSubPath(sub, L"install.log", true);
}

}  // namespace

void ShowInfoViewIfEnabled(EntryPointPlatform& platform) {
  if (!ReadDebugSwitch(kSwitchShowInfoView)) return;
  platform.CreateInfoView();
  // Stored after the view is created, so the sink never appends to a view that does not exist yet.
  g_infoViewPlatform.store(&platform);
}

int RunEntryPoint(EntryPointPlatform& platform) {
  // Runs before the log is initialised, so the view exists in time for the first logged line.
  ShowInfoViewIfEnabled(platform);

  ILog& log = GetLog();
  log.Init(InstallLogPath());
  log.SetLineSink(&InfoViewLineSink);

  WriteLog("Setup Init. Version %s", kSetupFrameworkVersion);
  WriteLog(IsX64System() ? "System Mode : x64" : "System Mode : x86");
  if (IsSetupTestMode()) WriteLog("Test Mode : true\n");

  platform.InitializeCom();
  platform.StoreModuleInstance();
  platform.PrepareShadow();
  platform.CreateSetupDialog();
  platform.RunSetupDialog();
  platform.ReleaseSetupDialog();
  platform.UninitializeCom();

  WriteLog("Exit app.");
  // After this point, log lines no longer call into the platform object the caller passed in.
  g_infoViewPlatform.store(nullptr);
  return 0;
}
