// Drawing helpers the skinned dialogs share: fonts by design size, the
// default face, and the holder of a picture's bitmap with its pixels at the
// window's scale.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dpi_scale.h"
#include "ui/png_image.h"
#include "ui/win32/gdi_handles.h"

// "ArialMT": the face of the Latin texts.
const wchar_t* DefaultFaceName();
// The face of the message box and of the setup window's CJK-capable texts.
const wchar_t* SkinCjkFaceName();

// The colour (0x00RRGGBB) around keyed pictures, which their drawing skips.
constexpr uint32_t kPictureKeyColour = 0x7E2342;

// A font of `size` design pixels (em height -size), bold or of default
// weight, the face name cut to 32 characters. The canvas draws it at the
// window's scale (FontAtScale).
gdi::Font CreateSkinFont(int size, bool bold, const wchar_t* faceName);

// One of the program's pictures (ui/art_store.h) as a bitmap compatible with
// the screen, with its pixels (32-bit values, rows from the top), both at
// the window's scale: drawn from the 200 % artwork above 96 dpi, scaled with
// a box filter to any other scale (ui/picture_scale.h). Empty when the
// picture cannot be had.
class BMData {
 public:
  BMData() = default;
  BMData(const BMData&) = delete;
  BMData& operator=(const BMData&) = delete;

  enum Kind { kOpaque, kKeyed };

  // Drops any previous bitmap, then makes the one of picture `id` at
  // `scale`. A keyed picture also gets a mask of its key-coloured pixels,
  // through which the canvas leaves the page showing. True when both the
  // bitmap and its pixels exist.
  bool Load(int id, const DpiScale& scale = DpiScale(), Kind kind = kOpaque);

  HBITMAP Handle() const { return bitmap_.get(); }
  // White where the key colour was; null for opaque pictures.
  HBITMAP Mask() const { return mask_.get(); }
  // The size in design pixels.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The size of the bitmap and of Pixels().
  int PixelWidth() const { return picture_ != nullptr ? picture_->width : 0; }
  int PixelHeight() const { return picture_ != nullptr ? picture_->height : 0; }
  const std::vector<uint32_t>& Pixels() const {
    static const std::vector<uint32_t> kNone;
    return picture_ != nullptr ? picture_->pixels : kNone;
  }

 private:
  gdi::Bitmap bitmap_, mask_;
  // The store's decoded picture, which outlives every window, or scaled_.
  const DecodedPicture* picture_ = nullptr;
  DecodedPicture scaled_;
  int width_ = 0, height_ = 0;
};
