// Base of the setup's skinned dialogs: binds an instance to its dialog
// window, centres it, ends it on the standard commands its end mask allows,
// and drags the window by presses outside the controls.
#pragma once
#include <windows.h>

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
  virtual int GetDpiX();
  virtual int ScaleByDpi(int value);
  virtual void FillColor(HDC dc, const RECT& rect, COLORREF color);

  HWND Window() const { return window_; }

 protected:
  // Bit values of the end mask: which standard commands end the dialog.
  static constexpr int kEndOnCancel = 1;
  static constexpr int kEndOnOk = 2;

  HWND window_ = nullptr;
  bool fixedSize_ = false;
  int designWidth_ = 0;
  int designHeight_ = 0;
  int endMask_ = kEndOnCancel | kEndOnOk;
};
