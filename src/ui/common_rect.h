// A control's rectangle in design pixels, with its width and height kept in
// step with the edges by every change.
#pragma once
#include "ui/skin_types.h"

class CommonRect {
 public:
  CommonRect() = default;
  CommonRect(int left, int top, int right, int bottom) { Set(left, top, right, bottom); }

  void Set(int left, int top, int right, int bottom);
  // Left and top move out by n (never below 0), right and bottom by n.
  void Grow(int n);
  // Left and top move in by n (never below 0), right and bottom by n.
  void Shrink(int n);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Right() const { return right_; }
  int Bottom() const { return bottom_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The origin pair; always (0, 0).
  int OriginX() const { return 0; }
  int OriginY() const { return 0; }

  SkinRect ToSkinRect() const { return SkinRect{left_, top_, right_, bottom_}; }

 private:
  void Derive();

  int left_ = 0;
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
  int width_ = 0;
  int height_ = 0;
};
