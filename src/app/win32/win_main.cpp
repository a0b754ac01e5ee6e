// The Windows entry point: wires the real dialog, COM and the debug view
// into the start-up order of RunEntryPoint. The command line is not read.
#include <objbase.h>
#include <windows.h>

#include <string>

#include "app/entry_point.h"
#include "resources/resource_ids.h"
#include "setup/win32/setup_dlg.h"
#include "system/text_convert.h"
#include "ui/win32/wnd_shadow.h"

namespace {

HINSTANCE g_moduleInstance = nullptr;

INT_PTR CALLBACK InfoViewProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class Win32EntryPointPlatform : public EntryPointPlatform {
 public:
  explicit Win32EntryPointPlatform(HINSTANCE instance) : instance_(instance) {}

  void CreateInfoView() override {
    infoView_ =
        CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_INFO_VIEW), nullptr, &InfoViewProc, 0);
    if (infoView_ == nullptr) return;
    RECT rect{};
    GetWindowRect(infoView_, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    MoveWindow(infoView_, left, top, width, height, FALSE);
    ShowWindow(infoView_, SW_SHOW);
  }

  void AppendToInfoView(const char* text) override {
    if (infoView_ == nullptr) return;
    const std::wstring line = AnsiToWide(text);
    SendDlgItemMessageW(infoView_, IDC_INFO_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(line.c_str()));
  }

  void InitializeCom() override { CoInitialize(nullptr); }
  void StoreModuleInstance() override { g_moduleInstance = instance_; }
  void PrepareShadow() override { CWndShadow::Initialize(instance_); }
  void CreateSetupDialog() override { SetupDlgInstance() = std::make_shared<SetupDlg>(); }
  void RunSetupDialog() override {
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_SETUP), nullptr, &SetupDlgProc, 0);
  }
  void ReleaseSetupDialog() override { SetupDlgInstance().reset(); }
  void UninitializeCom() override { CoUninitialize(); }

 private:
  HINSTANCE instance_;
  HWND infoView_ = nullptr;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Win32EntryPointPlatform platform(instance);
  return RunEntryPoint(platform);
}
