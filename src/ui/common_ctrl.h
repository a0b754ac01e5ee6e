// The windowless control family of the skinned dialogs. A control remembers
// its rectangle in design coordinates, draws itself onto the dialog's canvas
// when asked and reacts to the mouse positions the dialog forwards; a click
// reaches the dialog as an ordinary command. Controls never own the pictures
// or fonts handed to them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ui/common_rect.h"
#include "ui/skin_canvas.h"

// What a control shows: 0 normal, 1 hover, 2 pressed, 3 disabled.
enum CtrlState : int32_t {
  kStateNormal = 0,
  kStateHover = 1,
  kStatePressed = 2,
  kStateDisabled = 3,
};

class CommonCtrl {
 public:
  CommonCtrl(ISkinWindow* owner, const SkinRect& rect);
  virtual ~CommonCtrl() = default;
  CommonCtrl(const CommonCtrl&) = delete;
  CommonCtrl& operator=(const CommonCtrl&) = delete;

  // Draws onto `canvas`; the answer is 0 when nothing could be drawn.
  virtual int Draw(ISkinCanvas* canvas) = 0;

  virtual void SetValue(int32_t value) { value_ = value; }
  virtual int32_t GetValue() const { return value_; }
  virtual void SetId(int32_t id) { id_ = id; }
  virtual int32_t GetId() const { return id_; }
  virtual void SetText(const std::wstring& text) { text_ = text; }
  virtual const std::wstring& GetText() const { return text_; }
  virtual void SetFont(SkinFont font) { font_ = font; }
  virtual void SetTextColor(SkinColor color) { textColor_ = color; }
  virtual void SetFormat(unsigned format) { format_ = format; }
  virtual void FillColor(ISkinCanvas* canvas, const SkinRect& rect, SkinColor color);
  virtual void SetVisible(bool visible) { visible_ = visible; }
  virtual bool IsVisible() const { return visible_; }
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  virtual bool IsEnabled() const { return enabled_; }
  virtual ISkinWindow* GetOwner() const { return owner_; }
  virtual const CommonRect& GetRect() const { return rect_; }
  virtual void SetRect(const SkinRect& rect) {
    rect_.Set(rect.left, rect.top, rect.right, rect.bottom);
  }
  virtual const SkinRect& GetTextRect() const { return textRect_; }
  // Inclusive of all four edges.
  virtual bool HitTest(int x, int y) const;
  virtual void SetDrawBitmap(bool draw) { drawBitmap_ = draw; }
  virtual bool GetDrawBitmap() const { return drawBitmap_; }
  virtual void SetColors(SkinColor c0, SkinColor c1, SkinColor c2, SkinColor c3) {
    stateColors_ = {c0, c1, c2, c3};
  }
  virtual void SetBitmaps(SkinBitmap b0, SkinBitmap b1, SkinBitmap b2, SkinBitmap b3) {
    stateBitmaps_ = {b0, b1, b2, b3};
  }
  // Copies the bitmap's top-left width x height pixels to (x, y); nothing
  // without a canvas or a bitmap.
  virtual void BlitAt(ISkinCanvas* canvas, SkinBitmap bitmap, int x, int y, int width, int height);
  // The same at the control's left and top with the control's size.
  virtual void BlitInRect(ISkinCanvas* canvas, SkinBitmap bitmap);

  int32_t GetState() const { return state_; }
  bool IsPressed() const { return pressed_; }
  unsigned GetFormat() const { return format_; }
  SkinColor GetStateColor(int state) const { return stateColors_[Clamp(state)]; }
  SkinBitmap GetStateBitmap(int state) const { return stateBitmaps_[Clamp(state)]; }
  SkinColor GetTextColor() const { return textColor_; }
  SkinFont GetFont() const { return font_; }

 protected:
  static int Clamp(int state) { return state < 0 ? 0 : (state > 3 ? 3 : state); }

  int32_t state_ = kStateNormal;
  bool pressed_ = false;
  std::array<SkinColor, 4> stateColors_{};
  std::array<SkinBitmap, 4> stateBitmaps_{};
  unsigned format_ = skin_format::kSingleLine | skin_format::kVCenter | skin_format::kCenter;
  int32_t id_ = -1;
  int32_t value_ = -1;
  ISkinWindow* owner_;
  CommonRect rect_;
  std::wstring text_;
  bool visible_ = true;
  bool enabled_ = true;
  bool drawBitmap_ = false;
  SkinFont font_ = nullptr;
  SkinColor textColor_ = 0;
  SkinRect textRect_{};
};
