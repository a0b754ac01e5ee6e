#include "setup/win32/setup_dlg.h"

#include "app/install_log.h"
#include "config/product_answers.h"
#include "resources/resource_ids.h"
#include "system/text_convert.h"
#include "ui/win32/wnd_shadow.h"

namespace {

std::wstring LoadStringResource(UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

SetupDlg::SetupDlg() {
  fixedSize_ = true;
  designWidth_ = kDesignWidth;
  designHeight_ = kDesignHeight;
}

INT_PTR SetupDlg::OnInitDialog(HWND window) {
  CommonDlg::OnInitDialog(window);
  ParseSetupFileName(runOptions_);
  runOptions_.appFrom = WideToAnsi(LoadStringResource(IDS_APP_FROM));

  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto* bigIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXICON),
                                                GetSystemMetrics(SM_CYICON), LR_SHARED));
  auto* smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  SetWindowTextW(window, (GetProductNameWide() + L" Installer").c_str());
  return 1;
}

void SetupDlg::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  // Paint off-screen at design size, then copy in one go.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, designWidth_, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT whole{0, 0, designWidth_, client.bottom};
  FillColor(memory, whole, RGB(255, 255, 255));
  BitBlt(dc, 0, 0, designWidth_, designHeight_, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(window_, &paint);
}

std::shared_ptr<SetupDlg>& SetupDlgInstance() {
  static std::shared_ptr<SetupDlg> instance;
  return instance;
}

INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<SetupDlg> dialog = SetupDlgInstance();
  if (!dialog) return 0;
  SetupWindowShadow().Create(window, true);
  return dialog->DialogProc(window, message, wParam, lParam);
}
