// The progress bar: an optional border, then the done part and the rest of
// the inner rectangle, from pictures or in two solid colours.
#pragma once
#include "ui/common_ctrl.h"

// Done width of an inner width for a position in [minimum, maximum], in
// floating point and truncated; kept within 0 and the inner width (an empty
// range or a position outside it never draws past the bar).
int ProgressDoneWidth(int position, int minimum, int maximum, int innerWidth);

class ProcessCtrl : public CommonCtrl {
 public:
  using CommonCtrl::CommonCtrl;

  // Without a canvas it draws on the owner window's own.
  int Draw(ISkinCanvas* canvas) override;
  virtual void SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  // Stores the position and draws at once on the owner window.
  virtual void SetPosition(int position);
  virtual void SetBorder(int width, SkinColor color) {
    borderWidth_ = width;
    borderColor_ = color;
  }
  virtual void SetBarColors(SkinColor done, SkinColor remaining) {
    doneColor_ = done;
    remainingColor_ = remaining;
  }
  int GetPosition() const { return position_; }

 private:
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int borderWidth_ = 0;
  SkinColor borderColor_ = 0;
  SkinColor doneColor_ = 0;
  SkinColor remainingColor_ = 0;
};
