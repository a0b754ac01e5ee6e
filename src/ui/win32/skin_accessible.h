// What a skinned dialog answers a screen reader: WM_GETOBJECT for its client
// area gets an IAccessible whose children are the dialog's skinned controls
// (AccItem: role, name, state, value), the client itself named with the
// window's title. oleacc is loaded from System32 when the first query comes
// (it is not a DLL every system has loaded, so it is never imported).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/accessible_item.h"

// The name the system gives a window-menu command (SC_CLOSE, SC_MINIMIZE) in
// the system's language, "&Close\tAlt+F4" read as "Close": the name of a
// corner button that shows only a picture.
std::wstring SystemCommandName(HWND window, UINT command);

class SkinAccessibility {
 public:
  using Items = std::function<std::vector<AccItem>()>;
  using Press = std::function<void(int id)>;

  // `items`: the controls as they are now, in reading order (visible ones);
  // `press`: what a screen reader's default action does to the item `id`.
  SkinAccessibility(HWND window, Items items, Press press);

  // WM_GETOBJECT: true with `result` set when the query was for the client.
  bool OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The item `id` got the keyboard's focus, or its value changed: the
  // system is told (NotifyWinEvent), whoever listens.
  void AnnounceFocus(int id) const;
  void AnnounceValue(int id) const;

 private:
  LONG ChildOf(int id) const;

  HWND window_;
  Items items_;
  Press press_;
};
