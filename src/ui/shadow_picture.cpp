/*
 * RenderShadow shifts the owner's outline by `size` into shadow-window coordinates. For each pixel
 * it takes the distance to the nearest outline rectangle and maps it through ShadowAlpha. It then
 * stores the shadow colour premultiplied by that alpha. ShadowWindowRect gives the matching window
 * position.
 */
#include "ui/shadow_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double DistanceToRect(int x, int y, const SkinRect& r) {
  // A pixel in the first column right of the rectangle gets dx 1, because right is exclusive; a
  // pixel inside gets 0 on both axes.
  const int dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
  const int dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

}  // namespace

// With the defaults (size 30, sharpness 30, darkness 30), solid is 0 and reach is 30. Distance 1
// gives (1 - 1/31) x 30, about 29.0, and distance 30 gives about 0.97.
double ShadowAlpha(double distance, const ShadowParams& p) {
  const int solid = std::max(0, p.size - p.sharpness);
  const int reach = std::max(p.size, p.sharpness);
  if (distance < 0) return 0;
  if (distance < solid) return p.darkness;
  if (distance > reach) return 0;
  const double alpha = (1.0 - (distance - solid) / (p.sharpness + 1)) * p.darkness;
  return std::max(0.0, alpha);
}

SkinRect ShadowWindowRect(const SkinRect& owner, const ShadowParams& p) {
  return SkinRect{owner.left + p.xOffset - p.size, owner.top + p.yOffset - p.size,
                  owner.right + p.xOffset + p.size, owner.bottom + p.yOffset + p.size};
}

std::vector<uint32_t> RenderShadow(int ownerWidth, int ownerHeight,
                                   const std::vector<SkinRect>& outline, const ShadowParams& p) {
  const int width = ownerWidth + 2 * p.size;
  const int height = ownerHeight + 2 * p.size;
  // A picture whose width or height is zero or negative comes back empty.
  if (width <= 0 || height <= 0) return {};
  std::vector<SkinRect> shapes;
  if (outline.empty()) {
    shapes.push_back(SkinRect{0, 0, ownerWidth, ownerHeight});
  } else {
    shapes = outline;
  }
  // Into shadow coordinates: the owner sits size pixels in from each edge.
  for (SkinRect& r : shapes) {
    r.left += p.size;
    r.right += p.size;
    r.top += p.size;
    r.bottom += p.size;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double d = std::numeric_limits<double>::max();
      for (const SkinRect& r : shapes) d = std::min(d, DistanceToRect(x, y, r));
      // A pixel inside any outline rectangle stays fully clear.
      if (d <= 0) continue;
      // The cast truncates, so the 0.97 at the edge of the default shadow becomes 0 and the pixel
      // is skipped.
      const auto a = static_cast<uint32_t>(ShadowAlpha(d, p));
      if (a == 0) continue;
      // SkinColor keeps red in its low byte, so the channels are read separately and repacked with
      // red at bits 16 to 23.
      const uint32_t r = static_cast<uint32_t>(SkinRed(p.color)) * a / 255;
      const uint32_t g = static_cast<uint32_t>(SkinGreen(p.color)) * a / 255;
      const uint32_t b = static_cast<uint32_t>(SkinBlue(p.color)) * a / 255;
      pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return pixels;
}
