// Drop shadow of a top-level window: a layered, click-through popup that
// follows its owner.
#pragma once
#include <windows.h>

#include "ui/shadow_picture.h"

class CWndShadow {
 public:
  // Once per process: the layered-window call, desktop composition and the
  // shadow's window class. False when no shadow can ever be made.
  static bool Initialize(HINSTANCE instance);

  // Attaches to `owner` once; later calls do nothing.
  void Create(HWND owner, bool showNow);

 private:
  static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  ShadowParams Params() const;
  // Redraws the picture and places the window.
  void Update();
  // Only moves the window with its owner.
  void Reposition();
  void Show();
  void Hide();

  static constexpr BYTE kEnabled = 1, kVisible = 2, kOwnerVisible = 4, kDisabledByComposition = 8;

  HWND shadow_ = nullptr;
  HWND owner_ = nullptr;
  WNDPROC ownerProc_ = nullptr;
  BYTE status_ = 0;
  BYTE darkness_ = 30;
  int sharpness_ = 30;
  int size_ = 30;
  signed char xOffset_ = 0;
  signed char yOffset_ = 0;
  COLORREF color_ = RGB(50, 50, 50);
  bool created_ = false;
  LPARAM lastSize_ = 0;
  bool updatePending_ = false;
};

// The one shadow of the setup window.
CWndShadow& SetupWindowShadow();
