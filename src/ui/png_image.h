// Decoding of the PNG pictures the executable carries as its artwork: 8-bit
// RGB or RGBA, not interlaced (what make-art writes). Anything else is
// refused rather than guessed at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture: rows from the top, each pixel 0xAARRGGBB. Pictures
// without an alpha channel have 0 in the top byte, as the screen's 32-bit
// bitmaps hand their pixels back.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// False, with `picture` unchanged, when `data` is not a complete PNG of a
// kind above or is larger than kMaxPicturePixels.
bool DecodePng(const uint8_t* data, size_t size, DecodedPicture& picture);

// The largest picture decoded (a 4096 x 4096 background at 200 %).
constexpr size_t kMaxPicturePixels = size_t{4096} * 4096;
