// The Windows entry point: wires the real dialog, COM and the debug view
// into the start-up order of RunEntryPoint. The command line is not read.
#include <objbase.h>
#include <windows.h>

#include <memory>
#include <string>

#include "app/entry_point.h"
#include "app/run_options.h"
#include "resources/resource_ids.h"
#include "setup/win32/setup_dlg.h"
#include "system/win32/system_library.h"
#include "ui/win32/info_view_dlg.h"
#include "ui/win32/window_dpi.h"
#include "ui/win32/wnd_shadow.h"

namespace {

class Win32EntryPointPlatform : public EntryPointPlatform {
 public:
  explicit Win32EntryPointPlatform(HINSTANCE instance) : instance_(instance) {}

  void CreateInfoView() override { OpenInfoView(instance_); }

  void AppendToInfoView(const char* text) override { AddInfoViewLine(text); }

  void InitializeCom() override { CoInitialize(nullptr); }
  // The module instance stays with this object (instance_), which every
  // later step uses.
  void StoreModuleInstance() override {}
  void PrepareShadow() override { CWndShadow::Initialize(instance_); }
  void CreateSetupDialog() override {
    RunOptions options;
    ParseSetupFileName(options);
    dialog_ = std::make_unique<SetupDlg>(options.installOption, options.installSource);
  }
  void RunSetupDialog() override {
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_SETUP), nullptr, &SetupDlgProc,
                    reinterpret_cast<LPARAM>(dialog_.get()));
  }
  void ReleaseSetupDialog() override { dialog_.reset(); }
  void UninitializeCom() override { CoUninitialize(); }

 private:
  HINSTANCE instance_;
  // The setup window, alive from its creation until the entry point
  // releases it after the dialog ended.
  std::unique_ptr<SetupDlg> dialog_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL: none from the setup's folder (Downloads)
  // or the current one.
  win32::RestrictDllSearchToSystem32();
  // Drawn at the monitor's own scale rather than stretched by the system.
  DeclareDpiAwareness();
  Win32EntryPointPlatform platform(instance);
  return RunEntryPoint(platform);
}
