/*
 * Layout arithmetic for the setup window, with text measured by caller-supplied callbacks: font
 * fitting, centred button widths, a picture's non-light bounds, and the failure text's place
 * between picture and band.
 */
#include "setup/page_layout.h"

#include <algorithm>

int FitFontHeight(int largest, int smallest, const std::function<bool(int height)>& fits) {
  // The smallest height is never tested: largest 14, smallest 10 tries 14 to 11, otherwise answers
  // 10.
  for (int height = largest; height > smallest; --height) {
    if (fits(height)) return height;
  }
  return smallest;
}

ButtonFit FitCentredButton(const SkinRect& base, int maxWidth, int padding, int largest,
                           int smallest, const std::function<int(int height)>& textWidthAt) {
  // Taking the maximum keeps clamp's lower bound at or below its upper bound when maxWidth is
  // below the base width.
  const int limit = std::max(base.Width(), maxWidth);
  const int wanted = std::clamp(textWidthAt(largest) + 2 * padding, base.Width(), limit);
  const int centre = base.left + base.Width() / 2;
  ButtonFit fit;
  // Base left 100, width 80 gives centre 140; a wanted width of 120 yields left 80, right 200.
  fit.rect = SkinRect{centre - wanted / 2, base.top, centre - wanted / 2 + wanted, base.bottom};
  fit.fontHeight = FitFontHeight(
      largest, smallest, [&](int height) { return textWidthAt(height) + 2 * padding <= wanted; });
  return fit;
}

SkinRect PictureContentBounds(const std::vector<uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return SkinRect{};
  }
  // Starts inverted so the first dark pixel sets all four edges; right still 0 means none was
  // found.
  SkinRect found{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p =
          pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      const bool light =
          (p & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xF0 && ((p >> 16) & 0xFF) >= 0xF0;
      if (light) continue;
      found.left = std::min(found.left, x);
      found.top = std::min(found.top, y);
      found.right = std::max(found.right, x + 1);
      found.bottom = std::max(found.bottom, y + 1);
    }
  }
  return found.right == 0 ? SkinRect{} : found;
}

SkinRect FailureTextRect(const SkinRect& pictureContent, int windowWidth, int bandTop, int margin,
                         int gap, int minHeight) {
  const int bottom = bandTop - gap;
  const int below = pictureContent.Height() > 0 ? pictureContent.bottom + gap : bottom - minHeight;
  // bandTop 400, gap 8, minHeight 40: bottom 392; a picture ending at 370 gives top min(378, 352)
  // = 352.
  return SkinRect{margin, std::min(below, bottom - minHeight), windowWidth - margin, bottom};
}
