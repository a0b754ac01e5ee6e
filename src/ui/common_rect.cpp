/*
 * Each mutator ends in Derive, so width and height always match the edges.
 */
#include "ui/common_rect.h"

#include <algorithm>

void CommonRect::Set(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  Derive();
}

void CommonRect::Grow(int n) {
  // Growing by 5 from left 3 stops at 0, not -2, so the width grows by 8 instead of 10.
  left_ = std::max(0, left_ - n);
  top_ = std::max(0, top_ - n);
  right_ += n;
  bottom_ += n;
  Derive();
}

void CommonRect::Shrink(int n) {
  left_ = std::max(0, left_ + n);
  top_ = std::max(0, top_ + n);
  right_ -= n;
  bottom_ -= n;
  Derive();
}

void CommonRect::Derive() {
  width_ = right_ - left_;
  height_ = bottom_ - top_;
}
