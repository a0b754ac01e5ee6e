/*
 * Routes Tab, Enter and Space through a KeyFocus model in a dialog that mixes skinned controls
 * with native edit boxes. Boxes are subclassed so that Tab and Enter reach the dialog instead of
 * being handled in the box. The dialog's OnMessage turns WM_KEYDOWN into a FocusKey and asks the
 * model what to do, judging each id's availability. It then moves the window focus or presses the
 * skinned control. EN_SETFOCUS keeps the model in step when a box is clicked. Attach supplies the
 * dialog window that takes the focus and the message results.
 */
#include "ui/win32/dialog_keyboard.h"

#include <utility>

namespace {

// The box's previous window procedure is kept as a window property under this name, which also
// marks a box as already routed.
constexpr wchar_t kBoxProcProp[] = L"OrvaneKeyboardBoxProc";

bool IsRoutedKey(WPARAM key) { return key == VK_TAB || key == VK_RETURN; }

LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* previous = reinterpret_cast<WNDPROC>(GetPropW(box, kBoxProcProp));
  switch (message) {
    case WM_GETDLGCODE: {
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      // Asking for the message stops the dialog manager from treating Tab and Enter as navigation
      // or IDOK while the box has focus.
      if (msg != nullptr && msg->message == WM_KEYDOWN && IsRoutedKey(msg->wParam)) {
        return DLGC_WANTMESSAGE;
      }
      break;
    }
    case WM_KEYDOWN:
      if (IsRoutedKey(wParam)) {
        // Forwarded to the parent dialog, where OnMessage handles it.
        SendMessageW(GetParent(box), WM_KEYDOWN, wParam, lParam);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\t' || wParam == L'\r') return 0;  // no beep, no tab typed
      break;
    case WM_NCDESTROY:
      // As the box is destroyed, the old procedure is put back and the property removed; the call
      // below still passes WM_NCDESTROY on.
      SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropW(box, kBoxProcProp);
      break;
    default:
      break;
  }
  return CallWindowProcW(previous, box, message, wParam, lParam);
}

}  // namespace

DialogKeyboard::DialogKeyboard(KeyFocus focus, std::function<ButtonCtrlEx*(int id)> control,
                               std::function<HWND(int id)> native)
    : focus_(std::move(focus)), control_(std::move(control)), native_(std::move(native)) {}

void DialogKeyboard::RouteKeysFromBox(HWND box) {
  // A null box, or one already holding the property, is left alone, so a second call does not
  // subclass the box again.
  if (box == nullptr || GetPropW(box, kBoxProcProp) != nullptr) return;
  const LONG_PTR previous = GetWindowLongPtrW(box, GWLP_WNDPROC);
  SetPropW(box, kBoxProcProp, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc));
}

bool DialogKeyboard::Available(int id) const {
  // Native stops count by their window's visibility and enabled state, skinned ones by the
  // control's; an id with no window or control is unavailable.
  if (focus_.IsNative(id)) {
    HWND box = native_ ? native_(id) : nullptr;
    return box != nullptr && IsWindowVisible(box) && IsWindowEnabled(box);
  }
  const ButtonCtrlEx* c = control_ ? control_(id) : nullptr;
  return c != nullptr && c->IsVisible() && c->IsEnabled();
}

bool DialogKeyboard::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  if (message == WM_GETDLGCODE) {
    // The dialog window itself has the focus: it wants Tab and Enter.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg == nullptr || msg->message != WM_KEYDOWN || !IsRoutedKey(msg->wParam)) return false;
    // A dialog procedure returns its answer through DWLP_MSGRESULT; result 1 tells the dialog
    // manager the message was handled.
    SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, DLGC_WANTMESSAGE);
    result = 1;
    return true;
  }
  if (message == WM_SETFOCUS && !focus_.IsNative(focus_.Focused())) {
    // The dialog manager would hand the focus straight back to the native
    // box that had it last; the keyboard's focus is on a skinned control,
    // which only the dialog window itself can hold.
    result = 1;
    return true;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
    // A click into a native box: the keyboard goes on from there.
    for (const FocusStop& stop : focus_.Stops()) {
      if (stop.native && native_ && native_(stop.id) == reinterpret_cast<HWND>(lParam)) {
        focus_.Focus(stop.id);
      }
    }
    return false;
  }
  if (message != WM_KEYDOWN) return false;
  FocusKey key;
  switch (wParam) {
    case VK_TAB:
      // A negative GetKeyState means Shift is held at this moment.
      key = GetKeyState(VK_SHIFT) < 0 ? FocusKey::kShiftTab : FocusKey::kTab;
      break;
    case VK_RETURN:
      key = FocusKey::kEnter;
      break;
    case VK_SPACE:
      key = FocusKey::kSpace;
      break;
    default:
      return false;
  }
  // Tab, Enter and Space are reported handled even when the model does nothing with them.
  result = 1;
  // A held Enter or Space presses once, not once per repeat (bit 30: the
  // key was already down).
  const bool repeat = (static_cast<DWORD>(lParam) & (1u << 30)) != 0;
  if (repeat && (key == FocusKey::kEnter || key == FocusKey::kSpace)) return true;
  const KeyAction action = focus_.OnKey(key, [this](int id) { return Available(id); });
  if (action.kind == KeyAction::kFocus) {
    // Focus on a native box moves the window focus there and selects all its text; otherwise the
    // dialog window takes it, so keys keep arriving here.
    HWND box = focus_.IsNative(action.id) && native_ ? native_(action.id) : nullptr;
    if (box != nullptr) {
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
    } else if (GetFocus() != dialog_) {
      SetFocus(dialog_);
    }
    // The whole dialog is repainted so the mark leaves the old control and appears on the new one.
    InvalidateRect(dialog_, nullptr, FALSE);
    if (onFocus_) onFocus_(action.id);
  } else if (action.kind == KeyAction::kPress) {
    // A press on an id with no skinned control does nothing.
    if (ButtonCtrlEx* c = control_ ? control_(action.id) : nullptr) PressLikeClick(*c);
  }
  return true;
}

void DialogKeyboard::DrawMark(ISkinCanvas& canvas, SkinColor colour) const {
  // No mark is drawn for a native box or while the model hides it, and none for a hidden or
  // disabled focused control.
  if (!focus_.MarkShown() || focus_.IsNative(focus_.Focused())) return;
  const ButtonCtrlEx* c = control_ ? control_(focus_.Focused()) : nullptr;
  if (c == nullptr || !c->IsVisible() || !c->IsEnabled()) return;
  DrawFocusMark(canvas, c->GetRect().ToSkinRect(), colour);
}
