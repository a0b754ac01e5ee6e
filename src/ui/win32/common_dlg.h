// Base of the setup's skinned dialogs: binds an instance to its dialog
// window, sizes it for the monitor's DPI and centres it, ends it on the
// standard commands its end mask allows, and drags the window by presses
// outside the controls. The dialogs work in design pixels; the scale
// (ui/dpi_scale.h) follows the window from monitor to monitor.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/dialog_rules.h"
#include "ui/dpi_scale.h"
#include "ui/skin_canvas.h"
#include "ui/win32/gdi_canvas.h"

class CommonDlg {
 public:
  CommonDlg() = default;
  virtual ~CommonDlg() = default;
  CommonDlg(const CommonDlg&) = delete;
  CommonDlg& operator=(const CommonDlg&) = delete;

  virtual INT_PTR OnInitDialog(HWND window);
  virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual INT_PTR OnCommand(WPARAM wParam, LPARAM lParam);
  virtual INT_PTR OnHook(WPARAM wParam, LPARAM lParam);
  virtual void OnPaint();
  virtual void OnCreate();
  // A design length in the window's device pixels.
  int ScaleByDpi(int value) const { return scale_.ToDevice(value); }
  virtual void FillColor(HDC dc, const RECT& rect, COLORREF color);

  HWND Window() const { return window_; }

 protected:
  // Paints off-screen: a memory bitmap of the client area for `target`,
  // `paint` draws on it in design coordinates, then one copy of the design
  // size at the window's scale to the window at (0, 0).
  void PaintInMemory(HDC target, const std::function<void(ISkinCanvas&)>& paint);
  // A mouse message's position in design pixels.
  POINT DesignPoint(LPARAM lParam) const;
  // After WM_DPICHANGED set the new scale, before the window takes the
  // rectangle the system suggests: the dialog makes its pictures and native
  // controls again for it.
  virtual void OnDpiChanged() {}

  const DpiScale& Scale() const { return scale_; }
  // The dialog window as the owner of its windowless controls.
  GdiWindow skinWindow_;

  HWND window_ = nullptr;
  DpiScale scale_;
  bool fixedSize_ = false;
  int designWidth_ = 0;
  int designHeight_ = 0;
  int endMask_ = kEndOnCancel | kEndOnOk;
};
