// The Windows entry point: wires the real dialog, COM and the debug view
// into the start-up order of RunEntryPoint. The command line is not read.
#include <objbase.h>
#include <windows.h>

#include <string>

#include "app/entry_point.h"
#include "app/run_options.h"
#include "resources/resource_ids.h"
#include "setup/win32/setup_dlg.h"
#include "ui/win32/info_view_dlg.h"
#include "ui/win32/wnd_shadow.h"

namespace {

HINSTANCE g_moduleInstance = nullptr;

class Win32EntryPointPlatform : public EntryPointPlatform {
 public:
  explicit Win32EntryPointPlatform(HINSTANCE instance) : instance_(instance) {}

  void CreateInfoView() override { OpenInfoView(instance_); }

  void AppendToInfoView(const char* text) override { AddInfoViewLine(text); }

  void InitializeCom() override { CoInitialize(nullptr); }
  void StoreModuleInstance() override { g_moduleInstance = instance_; }
  void PrepareShadow() override { CWndShadow::Initialize(instance_); }
  void CreateSetupDialog() override {
    RunOptions options;
    ParseSetupFileName(options);
    SetupDlgInstance() = std::make_shared<SetupDlg>(options.installOption, options.installSource);
  }
  void RunSetupDialog() override {
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_SETUP), nullptr, &SetupDlgProc, 0);
  }
  void ReleaseSetupDialog() override { SetupDlgInstance().reset(); }
  void UninitializeCom() override { CoUninitialize(); }

 private:
  HINSTANCE instance_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Win32EntryPointPlatform platform(instance);
  return RunEntryPoint(platform);
}
