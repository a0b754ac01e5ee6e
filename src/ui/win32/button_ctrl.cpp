/*
 * Keeps a CommonCtrl's text, visibility and rectangle in step with a native button window once one
 * is attached, and paints that button when its owner passes on WM_DRAWITEM. Before a window is
 * attached, the text and visibility calls fall back to the base control's own state.
 */
#include "ui/win32/button_ctrl.h"

#include "ui/win32/gdi_canvas.h"
#include "ui/win32/gdi_handles.h"

void ButtonCtrl::SetText(const std::wstring& text) {
  CommonCtrl::SetText(text);
  if (button_ != nullptr) SetWindowTextW(button_, text.c_str());
}

const std::wstring& ButtonCtrl::GetText() const {
  if (button_ != nullptr) {
    const int length = GetWindowTextLengthW(button_);
    // The buffer has room for the terminator GetWindowTextW writes, then is cut back to the
    // length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(button_, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    // The window's text is cached in text_ so a reference can be returned from a const method.
    const_cast<ButtonCtrl*>(this)->text_ = text;
  }
  return text_;
}

void ButtonCtrl::SetVisible(bool visible) {
  CommonCtrl::SetVisible(visible);
  if (button_ != nullptr) ShowWindow(button_, visible ? SW_SHOW : SW_HIDE);
}

bool ButtonCtrl::IsVisible() const {
  return button_ != nullptr ? IsWindowVisible(button_) != FALSE : CommonCtrl::IsVisible();
}

bool ButtonCtrl::AttachToDialogItem(HWND dialog, int id) {
  SetId(id);
  return AttachToWindow(GetDlgItem(dialog, id));
}

bool ButtonCtrl::AttachToWindow(HWND button) {
  button_ = button;
  if (button_ == nullptr) return false;
  RECT client{};
  GetClientRect(button_, &client);
  SetRect(FromRect(client));
  return true;
}

bool ButtonCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
  // Draw items for other windows are declined so the caller can pass them on.
  if (button_ == nullptr || item.hwndItem != button_) return false;
  GdiCanvas canvas(item.hDC);
  const SkinRect whole = FromRect(item.rcItem);
  canvas.Fill(whole, borderColor_);
  const SkinRect inner{whole.left + borderWidth_, whole.top + borderWidth_,
                       whole.right - borderWidth_, whole.bottom - borderWidth_};
  canvas.Fill(inner, (item.itemState & ODS_SELECTED) ? selectedFill_ : normalFill_);
  // The text is laid over the whole item, border included.
  canvas.DrawText(GetText(), whole, format_, textColor_, font_);
  return true;
}
