// The keyboard of a skinned dialog on Windows: takes Tab, Enter and Space
// from the dialog manager (which would otherwise move among native children
// only, or send IDOK), hands them to the KeyFocus model, and carries out its
// answer: the window's focus to a native box or back to the dialog, a press
// sent as the click's command, the focus mark repainted. Escape stays the
// dialog manager's IDCANCEL.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/key_focus.h"

class DialogKeyboard {
 public:
  // `control`: the skinned control with this id (nullptr for none);
  // `native`: the native box with this id (nullptr for none).
  DialogKeyboard(KeyFocus focus, std::function<ButtonCtrlEx*(int id)> control,
                 std::function<HWND(int id)> native);

  void Attach(HWND dialog) { dialog_ = dialog; }
  // Tab and Enter in the box come to the dialog (the box keeps the rest).
  static void RouteKeysFromBox(HWND box);

  // Takes WM_GETDLGCODE, WM_KEYDOWN and the native boxes' EN_SETFOCUS;
  // true when the message was this keyboard's (`result` is the answer).
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
  // The mark around the focused control, once the keyboard moved it.
  void DrawMark(ISkinCanvas& canvas, SkinColor colour) const;
  // What has the focus now (an id of the order).
  int Focused() const { return focus_.Focused(); }
  // Called after the focus moved: the window's announcement.
  void SetOnFocus(std::function<void(int id)> onFocus) { onFocus_ = std::move(onFocus); }

 private:
  bool Available(int id) const;

  KeyFocus focus_;
  std::function<ButtonCtrlEx*(int)> control_;
  std::function<HWND(int)> native_;
  std::function<void(int)> onFocus_;
  HWND dialog_ = nullptr;
};
