// The clickable members of the control family: the button with its state
// machine on press, move and release, and the buttons, links and check
// boxes built on it.
#pragma once
#include "ui/common_ctrl.h"

class ButtonCtrlEx : public CommonCtrl {
 public:
  ButtonCtrlEx(ISkinWindow* owner, const SkinRect& rect);

  int Draw(ISkinCanvas* canvas) override;
  // Disabling shows state 3; enabling a disabled button returns it to state 0.
  void SetEnabled(bool enabled) override;

  // Each answers 1 when the control took the event; an invisible or disabled
  // control takes none and stays as it is.
  virtual int OnMouseMove(int x, int y);
  virtual int OnLButtonDown(int x, int y);
  // Inside after a press on this control: a click, sent to the owner as a
  // command (wParam = id and lParam = value when the id is not negative,
  // otherwise wParam = value and lParam = 0).
  virtual int OnLButtonUp(int x, int y);

 protected:
  bool TakesMouse() const { return visible_ && enabled_; }
  // The face bitmap of the current state; CheckButtonCtrl picks its own set.
  virtual SkinBitmap FaceBitmap() const { return stateBitmaps_[Clamp(state_)]; }
  // The font for the current state; HyLinkCtrlEx swaps it while hovered.
  virtual SkinFont FaceFont() const { return font_; }
  // Draws the face bitmap (when asked to) and the text in the rectangle.
  int DrawBitmapFace(ISkinCanvas* canvas, bool storeTextRect);
};

class ButtonColorCtrlEx : public ButtonCtrlEx {
 public:
  using ButtonCtrlEx::ButtonCtrlEx;

  int Draw(ISkinCanvas* canvas) override;
  virtual void SetOuterColors(SkinColor c0, SkinColor c1, SkinColor c2, SkinColor c3) {
    outer_ = {c0, c1, c2, c3};
  }
  virtual void SetInset(int pixels) { inset_ = pixels; }
  virtual void SetInnerColors(SkinColor c0, SkinColor c1, SkinColor c2, SkinColor c3) {
    inner_ = {c0, c1, c2, c3};
  }

 protected:
  // Outer fill, then the inner fill inset on every side; a colour of 0 is
  // no fill.
  void DrawFills(ISkinCanvas* canvas);

  std::array<SkinColor, 4> outer_{};
  std::array<SkinColor, 4> inner_{};
  int inset_ = 0;
};

// Rectangles of the parts, relative to the control's left and top.
class ButtonColorWithTitleCtrl : public ButtonColorCtrlEx {
 public:
  using ButtonColorCtrlEx::ButtonColorCtrlEx;

  int Draw(ISkinCanvas* canvas) override;
  virtual void SetIcon(SkinBitmap icon) { icon_ = icon; }
  virtual void SetTitle(const std::wstring& title) { title_ = title; }
  virtual void SetTitleFont(SkinFont font) { titleFont_ = font; }
  virtual void SetTitleColor(SkinColor color) { titleColor_ = color; }
  virtual void SetTitleRect(const SkinRect& rect) { titleRect_ = rect; }
  virtual void SetTextPartRect(const SkinRect& rect) { textPartRect_ = rect; }
  virtual void SetIconRect(const SkinRect& rect) { iconRect_ = rect; }

 private:
  SkinRect Absolute(const SkinRect& relative) const;

  SkinBitmap icon_ = nullptr;
  std::wstring title_;
  SkinFont titleFont_ = nullptr;
  SkinColor titleColor_ = 0;
  SkinRect titleRect_{};
  SkinRect textPartRect_{};
  SkinRect iconRect_{};
};

class HyLinkCtrlEx : public ButtonCtrlEx {
 public:
  using ButtonCtrlEx::ButtonCtrlEx;

  int Draw(ISkinCanvas* canvas) override;
  virtual void SetHoverFont(SkinFont font) { hoverFont_ = font; }

 protected:
  SkinFont FaceFont() const override;

 private:
  SkinFont hoverFont_ = nullptr;
};

// A check box does not toggle itself: the dialog flips the checked flag when
// the click's command arrives.
class CheckButtonCtrl : public ButtonCtrlEx {
 public:
  using ButtonCtrlEx::ButtonCtrlEx;

  virtual void SetChecked(bool checked) { checked_ = checked; }
  virtual bool IsChecked() const { return checked_; }
  virtual void SetCheckedBitmaps(SkinBitmap b0, SkinBitmap b1, SkinBitmap b2, SkinBitmap b3) {
    checkedBitmaps_ = {b0, b1, b2, b3};
  }

 protected:
  SkinBitmap FaceBitmap() const override;

  bool checked_ = false;
  std::array<SkinBitmap, 4> checkedBitmaps_{};
};

// Box image and text in rectangles of their own (x, y, width, height
// relative to the control's left and top).
class CheckButtonCtrlEx : public CheckButtonCtrl {
 public:
  using CheckButtonCtrl::CheckButtonCtrl;

  int Draw(ISkinCanvas* canvas) override;
  virtual void SetImageRect(int x, int y, int width, int height) {
    image_ = SkinRect{x, y, width, height};
  }
  virtual void SetTextPartRect(int x, int y, int width, int height) {
    textPart_ = SkinRect{x, y, width, height};
  }

 private:
  // Stored as x, y, width, height in the four fields.
  SkinRect image_{};
  SkinRect textPart_{};
};
