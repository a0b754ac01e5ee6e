#include "ui/win32/common_dlg.h"

#include <windowsx.h>

INT_PTR CommonDlg::OnInitDialog(HWND window) {
  window_ = window;
  skinWindow_.Attach(window);
  RECT rect{};
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  if (fixedSize_) {
    width = ScaleByDpi(designWidth_);
    height = ScaleByDpi(designHeight_);
  }
  const DialogPlacement place =
      CentreOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);
  MoveWindow(window, place.left, place.top, place.width, place.height, FALSE);
  return 1;
}

INT_PTR CommonDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR result = OnMessage(message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(window);
      return 1;
    case WM_CREATE:
      OnCreate();
      return 1;
    case WM_COMMAND: {
      if (CommandEndsDialog(LOWORD(wParam), endMask_)) {
        EndDialog(window, 0);
        return 1;
      }
      return OnCommand(wParam, lParam);
    }
    case WM_PAINT:
      OnPaint();
      return result;
    case WM_LBUTTONDOWN:
      if (result != 0) {
        // A control took the press: keep the mouse until it is released.
        SetCapture(window);
        OutputDebugStringA("WM_LBUTTONDOWN  SetCapture\n");
      } else {
        // A press on empty space drags the window.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &point);
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
      }
      return result;
    case WM_LBUTTONUP:
      ReleaseCapture();
      OutputDebugStringA("WM_LBUTTONDOWN  ReleaseCapture\n");
      return result;
    default:
      return result;
  }
}

INT_PTR CommonDlg::OnMessage(UINT, WPARAM, LPARAM) { return 0; }
INT_PTR CommonDlg::OnCommand(WPARAM, LPARAM) { return 0; }
INT_PTR CommonDlg::OnHook(WPARAM, LPARAM) { return 0; }
void CommonDlg::OnPaint() {}
void CommonDlg::OnCreate() {}

int CommonDlg::GetDpiX() {
  HDC dc = GetDC(window_);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc != nullptr) ReleaseDC(window_, dc);
  return dpi;
}

int CommonDlg::ScaleByDpi(int value) { return ::ScaleByDpi(value, GetDpiX()); }

void CommonDlg::FillColor(HDC dc, const RECT& rect, COLORREF color) {
  gdi::Brush brush(CreateSolidBrush(color));
  FillRect(dc, &rect, brush.get());
}

void CommonDlg::PaintInMemory(HDC target, const std::function<void(ISkinCanvas&)>& paint) {
  RECT client{};
  GetClientRect(window_, &client);
  const int height = client.bottom > designHeight_ ? client.bottom : designHeight_;
  gdi::MemoryDc memory(CreateCompatibleDC(target));
  gdi::Bitmap bitmap(CreateCompatibleBitmap(target, designWidth_, height));
  if (!memory || !bitmap) return;
  gdi::Selection select(memory.get(), bitmap.get());
  GdiCanvas canvas(memory.get());
  paint(canvas);
  BitBlt(target, 0, 0, designWidth_, designHeight_, memory.get(), 0, 0, SRCCOPY);
}
