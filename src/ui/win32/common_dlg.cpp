/*
 * Handles a skinned dialog's messages. Every message goes first to OnMessage, and the switch
 * either returns that result or answers for itself. WM_INITDIALOG binds the window, takes the
 * monitor's DPI scale for the skin window and centres the dialog; WM_DPICHANGED scales again at
 * the new DPI. Commands the end mask allows end the dialog before OnCommand sees them. A left
 * press that OnMessage leaves at 0 drags the window.
 */
#include "ui/win32/common_dlg.h"

#include <windowsx.h>

#include "ui/win32/window_dpi.h"

INT_PTR CommonDlg::OnInitDialog(HWND window) {
  window_ = window;
  // The scale must be set before ScaleByDpi is used below and before any control is drawn.
  scale_ = DpiScale(WindowDpi(window));
  skinWindow_.Attach(window);
  skinWindow_.SetScale(scale_);
  RECT rect{};
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // A fixed-size dialog ignores its template size and takes its design size scaled to this DPI.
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
  // OnMessage runs for every message, including those handled below; its result is what paint,
  // mouse and unhandled messages return.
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
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: laid out again at its DPI, in
      // the rectangle the system suggests for it.
      scale_ = DpiScale(LOWORD(wParam));
      skinWindow_.SetScale(scale_);
      // OnDpiChanged runs before the window is moved, so the resize paints with pictures already
      // made for the new scale.
      OnDpiChanged();
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (result != 0) {
        // A control took the press: keep the mouse until it is released.
        SetCapture(window);
        OutputDebugStringA("WM_LBUTTONDOWN  SetCapture\n");
      } else {
        // A press on empty space drags the window.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &point);
        // WM_NCLBUTTONDOWN with HTCAPTION makes the system move the window as if its caption had
        // been pressed.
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

POINT CommonDlg::DesignPoint(LPARAM lParam) const {
  return POINT{scale_.ToDesign(GET_X_LPARAM(lParam)), scale_.ToDesign(GET_Y_LPARAM(lParam))};
}

void CommonDlg::FillColor(HDC dc, const RECT& rect, COLORREF color) {
  gdi::Brush brush(CreateSolidBrush(color));
  FillRect(dc, &rect, brush.get());
}

void CommonDlg::PaintInMemory(HDC target, const std::function<void(ISkinCanvas&)>& paint) {
  RECT client{};
  GetClientRect(window_, &client);
  const int width = scale_.ToDevice(designWidth_);
  const int height = scale_.ToDevice(designHeight_);
  // The bitmap is at least as tall as the client area so paint may draw below the design height;
  // only the design-size area is copied.
  const int bitmapHeight = client.bottom > height ? client.bottom : height;
  gdi::MemoryDc memory(CreateCompatibleDC(target));
  gdi::Bitmap bitmap(CreateCompatibleBitmap(target, width, bitmapHeight));
  // If either GDI object could not be made, nothing is painted.
  if (!memory || !bitmap) return;
  gdi::Selection select(memory.get(), bitmap.get());
  GdiCanvas canvas(memory.get(), scale_);
  paint(canvas);
  BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}
