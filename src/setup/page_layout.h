// Where the setup window puts its text-bound controls and the failure text:
// the language's layout metrics give the places, the measured texts may push
// them further or make a font smaller so no text is clipped or runs into its
// neighbour. Computed without Windows; the window measures with its fonts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/skin_types.h"

// The largest font height from `largest` down to `smallest` at which `fits`
// answers yes; `smallest` when none does (the text is then clipped least).
int FitFontHeight(int largest, int smallest, const std::function<bool(int height)>& fits);

// A button centred on `base` (its width is the language's metric): widened
// to the text at the largest font plus `padding` on each side, never beyond
// `maxWidth` (never narrower than `base`); then the largest font at which the
// text fits inside the padding.
struct ButtonFit {
  SkinRect rect;
  int fontHeight = 0;
};
ButtonFit FitCentredButton(const SkinRect& base, int maxWidth, int padding, int largest,
                           int smallest, const std::function<int(int height)>& textWidthAt);

// Bounds of what a picture shows on its light background: the pixels
// (0x00RRGGBB, rows from the top, alpha ignored) with a channel below 0xF0.
// An empty rectangle when there is none.
SkinRect PictureContentBounds(const std::vector<uint32_t>& pixels, int width, int height);

// The failure page's text: between the failure picture's content (window
// coordinates) and the band at `bandTop`, `margin` pixels from the window's
// sides and `gap` pixels from picture and band. When the picture leaves too
// little room (less than `minHeight`), the rectangle starts higher, over the
// picture's lower part, rather than running into the band.
SkinRect FailureTextRect(const SkinRect& pictureContent, int windowWidth, int bandTop, int margin,
                         int gap, int minHeight);
