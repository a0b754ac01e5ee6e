// The drop shadow's picture: how dark a pixel is by its distance from the
// owner's outline, and the whole premultiplied 32-bit picture of a shadow.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/skin_types.h"

struct ShadowParams {
  int darkness = 30;   // 0-255
  int sharpness = 30;  // pixels
  int size = 30;       // pixels
  int xOffset = 0;
  int yOffset = 0;
  SkinColor color = SkinRgb(50, 50, 50);
};

// Alpha at distance d from the outline: darkness while d < max(0, size -
// sharpness), then falling linearly as (1 - (d - solid) / (sharpness + 1))
// x darkness up to max(size, sharpness), 0 beyond.
double ShadowAlpha(double distance, const ShadowParams& params);

// Where the shadow window lies for an owner window rectangle.
SkinRect ShadowWindowRect(const SkinRect& owner, const ShadowParams& params);

// The picture of the shadow window, rows from the top, 0xAARRGGBB with the
// colour premultiplied by alpha. `outline` holds the rectangles of the
// owner's window region in owner coordinates (the whole window when it has
// no region). Pixels inside the outline stay clear: the shadow window lies
// above its owner.
std::vector<uint32_t> RenderShadow(int ownerWidth, int ownerHeight,
                                   const std::vector<SkinRect>& outline,
                                   const ShadowParams& params);
