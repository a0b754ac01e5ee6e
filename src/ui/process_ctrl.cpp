/*
 * ProgressDoneWidth turns the position into the width of the done part. Draw paints the border,
 * then the done and remaining parts, from the two state pictures or in the two colours.
 * SetPosition stores the position and redraws at once on the owner's canvas.
 */
#include "ui/process_ctrl.h"

#include <memory>

// For position 50 in 0..100 with an inner width of 200, the result is 100. Position 150 would give
// 300, which is clamped to 200.
int ProgressDoneWidth(int position, int minimum, int maximum, int innerWidth) {
  if (maximum <= minimum || innerWidth <= 0) return 0;
  const double done = static_cast<double>(position - minimum) * innerWidth /
                      (static_cast<double>(maximum) - minimum);
  if (done <= 0) return 0;
  if (done >= innerWidth) return innerWidth;
  return static_cast<int>(done);
}

int ProcessCtrl::Draw(ISkinCanvas* canvas) {
  // `own` keeps the borrowed window canvas alive until Draw returns.
  std::unique_ptr<ISkinCanvas> own;
  if (canvas == nullptr && owner_ != nullptr) {
    own = owner_->OpenCanvas();
    canvas = own.get();
  }
  if (!visible_ || canvas == nullptr) return 0;
  const SkinRect whole = rect_.ToSkinRect();
  // The whole rectangle is filled with the border colour, then the inner part is painted over it,
  // so only the frame keeps that colour.
  if (borderWidth_ > 0) FillColor(canvas, whole, borderColor_);
  const SkinRect inner{whole.left + borderWidth_, whole.top + borderWidth_,
                       whole.right - borderWidth_, whole.bottom - borderWidth_};
  const int done = ProgressDoneWidth(position_, minimum_, maximum_, inner.Width());
  if (drawBitmap_) {
    // The remaining picture covers the full inner width, and the done picture is laid over its
    // left part.
    BlitAt(canvas, stateBitmaps_[0], inner.left, inner.top, inner.Width(), inner.Height());
    if (done > 0) BlitAt(canvas, stateBitmaps_[1], inner.left, inner.top, done, inner.Height());
  } else {
    if (done > 0) {
      FillColor(canvas, SkinRect{inner.left, inner.top, inner.left + done, inner.bottom},
                doneColor_);
    }
    if (inner.left + done < inner.right) {
      FillColor(canvas, SkinRect{inner.left + done, inner.top, inner.right, inner.bottom},
                remainingColor_);
    }
  }
  // Returns 1 when it drew and 0 when the bar is hidden or there is no canvas.
  return 1;
}

void ProcessCtrl::SetPosition(int position) {
  position_ = position;
  Draw(nullptr);
}
