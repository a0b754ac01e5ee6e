/*
 * Implements the button family's mouse state machine and drawing. Move, press and release set
 * state_ and pressed_ so that a click needs both the press and the release inside the same
 * control, and the release sends the owner a command. Each Draw picks colours and bitmaps by the
 * clamped state; derived classes reuse DrawBitmapFace by overriding FaceBitmap and FaceFont, or
 * paint coloured faces through DrawFills.
 */
#include "ui/button_ctrls.h"

ButtonCtrlEx::ButtonCtrlEx(ISkinWindow* owner, const SkinRect& rect) : CommonCtrl(owner, rect) {
  // Default text colours for normal, hover, pressed and disabled, indexed by state_.
  stateColors_ = {SkinRgb(51, 51, 51), SkinRgb(102, 102, 102), SkinRgb(17, 17, 17),
                  SkinRgb(153, 153, 153)};
}

void ButtonCtrlEx::SetEnabled(bool enabled) {
  CommonCtrl::SetEnabled(enabled);
  if (!enabled) {
    state_ = kStateDisabled;
    // A disabled control ignores the release, so pressed_ is cleared here; otherwise a press made
    // before disabling could end in a click after re-enabling.
    pressed_ = false;
  } else if (state_ == kStateDisabled) {
    // Left at 3, a re-enabled button would look disabled until the mouse
    // next moves over the dialog.
    state_ = kStateNormal;
  }
}

int ButtonCtrlEx::OnMouseMove(int x, int y) {
  if (!TakesMouse()) return 0;
  if (HitTest(x, y)) {
    // The pressed look lasts only while a press on this control is held; a pointer that left
    // already cleared pressed_, so coming back shows hover.
    state_ = pressed_ ? kStatePressed : kStateHover;
    return 1;
  }
  // Leaving the control drops the press, so a release back inside is no click.
  state_ = kStateNormal;
  pressed_ = false;
  return 0;
}

int ButtonCtrlEx::OnLButtonDown(int x, int y) {
  if (!TakesMouse()) return 0;
  if (HitTest(x, y)) {
    pressed_ = true;
    state_ = kStatePressed;
    return 1;
  }
  // A press elsewhere resets this control, clearing any hover left from an earlier move.
  state_ = kStateNormal;
  pressed_ = false;
  return 0;
}

int ButtonCtrlEx::OnLButtonUp(int x, int y) {
  // A release with no press on this control, such as a drag that started elsewhere, is ignored.
  if (!TakesMouse() || !pressed_) return 0;
  pressed_ = false;
  if (!HitTest(x, y)) {
    state_ = kStateNormal;
    return 0;
  }
  // The pointer is still over the control, so it goes back to hover rather than normal.
  state_ = kStateHover;
  if (owner_ != nullptr) {
    if (id_ >= 0) {
      owner_->SendCommand(static_cast<uintptr_t>(id_), value_);
    } else {
      // With a negative id, value_ is taken as an unsigned 32-bit command: value 1001 sends wParam
      // 1001 and lParam 0.
      owner_->SendCommand(static_cast<uintptr_t>(static_cast<uint32_t>(value_)), 0);
    }
  }
  return 1;
}

int ButtonCtrlEx::DrawBitmapFace(ISkinCanvas* canvas, bool storeTextRect) {
  if (!visible_ || canvas == nullptr) return 0;
  if (drawBitmap_) BlitInRect(canvas, FaceBitmap());
  // A control that shows only a bitmap still reports that it drew.
  if (text_.empty()) return 1;
  const SkinRect rect = rect_.ToSkinRect();
  canvas->DrawText(text_, rect, format_, stateColors_[Clamp(state_)], FaceFont());
  // Links pass false, so textRect_ keeps whatever it held before.
  if (storeTextRect) textRect_ = rect;
  return 1;
}

int ButtonCtrlEx::Draw(ISkinCanvas* canvas) { return DrawBitmapFace(canvas, true); }

void ButtonColorCtrlEx::DrawFills(ISkinCanvas* canvas) {
  const int s = Clamp(state_);
  SkinRect rect = rect_.ToSkinRect();
  if (outer_[s] != 0) FillColor(canvas, rect, outer_[s]);
  // Inset 2 on 0,0,100,30 gives an inner fill at 2,2,98,28; an inset too large for the control
  // leaves an empty rectangle and no inner fill.
  rect.left += inset_;
  rect.top += inset_;
  rect.right -= inset_;
  rect.bottom -= inset_;
  if (inner_[s] != 0 && rect.Width() > 0 && rect.Height() > 0) FillColor(canvas, rect, inner_[s]);
}

int ButtonColorCtrlEx::Draw(ISkinCanvas* canvas) {
  if (!visible_ || canvas == nullptr) return 0;
  DrawFills(canvas);
  if (text_.empty()) return 1;
  const SkinRect rect = rect_.ToSkinRect();
  canvas->DrawText(text_, rect, format_, stateColors_[Clamp(state_)], font_);
  textRect_ = rect;
  return 1;
}

// Part rectangles are offset by the control's top-left: a title at 10,5,90,20 in a control at
// 100,200 lands at 110,205,190,220.
SkinRect ButtonColorWithTitleCtrl::Absolute(const SkinRect& r) const {
  return SkinRect{rect_.Left() + r.left, rect_.Top() + r.top, rect_.Left() + r.right,
                  rect_.Top() + r.bottom};
}

int ButtonColorWithTitleCtrl::Draw(ISkinCanvas* canvas) {
  if (!visible_ || canvas == nullptr) return 0;
  DrawFills(canvas);
  if (icon_ != nullptr) {
    const SkinRect icon = Absolute(iconRect_);
    BlitAt(canvas, icon_, icon.left, icon.top, icon.Width(), icon.Height());
  }
  if (!title_.empty()) {
    canvas->DrawText(title_, Absolute(titleRect_), format_, titleColor_, titleFont_);
  }
  if (!text_.empty()) {
    const SkinRect text = Absolute(textPartRect_);
    canvas->DrawText(text_, text, format_, stateColors_[Clamp(state_)], font_);
    textRect_ = text;
  }
  return 1;
}

SkinFont HyLinkCtrlEx::FaceFont() const {
  // Pressed counts as hovered, so the link keeps the hover font while it is held down.
  if ((state_ == kStateHover || state_ == kStatePressed) && hoverFont_ != nullptr) {
    return hoverFont_;
  }
  return font_;
}

int HyLinkCtrlEx::Draw(ISkinCanvas* canvas) { return DrawBitmapFace(canvas, false); }

SkinBitmap CheckButtonCtrl::FaceBitmap() const {
  // The checked flag picks the bitmap set, and the state picks the bitmap within it.
  return checked_ ? checkedBitmaps_[Clamp(state_)] : stateBitmaps_[Clamp(state_)];
}

int CheckButtonCtrlEx::Draw(ISkinCanvas* canvas) {
  if (!visible_ || canvas == nullptr) return 0;
  if (drawBitmap_) {
    // image_ holds width and height in its right and bottom fields, so they go straight to the
    // blit size.
    BlitAt(canvas, FaceBitmap(), rect_.Left() + image_.left, rect_.Top() + image_.top, image_.right,
           image_.bottom);
  }
  if (text_.empty()) return 1;
  // Turns the x, y, width, height text part into absolute edges.
  const SkinRect text{rect_.Left() + textPart_.left, rect_.Top() + textPart_.top,
                      rect_.Left() + textPart_.left + textPart_.right,
                      rect_.Top() + textPart_.top + textPart_.bottom};
  const SkinColor color = stateColors_[Clamp(state_)];
  canvas->DrawText(text_, text, format_, color, font_);
  // Keeps the rectangle MeasureText answers for the text rather than the layout rectangle.
  textRect_ = canvas->MeasureText(text_, text, format_, font_);
  return 1;
}
