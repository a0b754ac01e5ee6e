// The one place where the skinned windows' design pixels (their geometry at
// 96 dpi) become the device pixels of the monitor the window is on. Every
// rectangle, font height, picture size and mouse position passes through it,
// so the pages keep their proportions at any scale and are exactly today's
// at 96 dpi.
#pragma once
#include "ui/skin_types.h"

class DpiScale {
 public:
  static constexpr int kDesignDpi = 96;

  // A dpi below the design's, or none (0), is taken as the design's.
  explicit DpiScale(int dpi = kDesignDpi) : dpi_(dpi > kDesignDpi ? dpi : kDesignDpi) {}

  int Dpi() const { return dpi_; }
  bool IsDesign() const { return dpi_ == kDesignDpi; }

  // A coordinate or length, rounded to the nearest device pixel.
  int ToDevice(int design) const;
  // Each edge scaled on its own, so rectangles that meet at 96 dpi still meet.
  SkinRect ToDevice(const SkinRect& design) const;
  // The design pixel that holds device pixel `device` (mouse positions).
  int ToDesign(int device) const;
  // A device length in design pixels, rounded up: a measured text never
  // comes out narrower than it draws.
  int ToDesignCeil(int device) const;

  // The scale of the artwork to draw from: the smallest stored one at least
  // as large as this scale (100 or 200 %), so up to 200 % pictures are only
  // scaled down.
  int ArtPercent() const { return IsDesign() ? 100 : 200; }

 private:
  int dpi_;
};
