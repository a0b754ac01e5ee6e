// Drawing helpers the skinned dialogs share: fonts by design size, the
// default face, and the holder of a picture's bitmap with its pixels.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/png_image.h"
#include "ui/win32/gdi_handles.h"

// "ArialMT": the face of the Latin texts.
const wchar_t* DefaultFaceName();
// The face of the message box and of the setup window's CJK-capable texts.
const wchar_t* SkinCjkFaceName();

// A font of `size` design pixels for the window's device context (height
// -MulDiv(size, LOGPIXELSY, 96)), bold or of default weight, the face name
// cut to 32 characters.
gdi::Font CreateSkinFont(int size, bool bold, HWND window, const wchar_t* faceName);

// One of the program's pictures (ui/art_store.h) as a bitmap compatible with
// the screen, with its pixels (32-bit values, rows from the top). Empty when
// the picture cannot be had.
class BMData {
 public:
  BMData() = default;
  BMData(const BMData&) = delete;
  BMData& operator=(const BMData&) = delete;

  // Drops any previous bitmap, then makes the one of picture `id` at 100 %.
  // True when both the bitmap and its pixels exist.
  bool Load(int id);

  HBITMAP Handle() const { return bitmap_.get(); }
  int Width() const { return picture_ != nullptr ? picture_->width : 0; }
  int Height() const { return picture_ != nullptr ? picture_->height : 0; }
  const std::vector<uint32_t>& Pixels() const {
    static const std::vector<uint32_t> kNone;
    return picture_ != nullptr ? picture_->pixels : kNone;
  }

 private:
  gdi::Bitmap bitmap_;
  // The store's decoded picture, which outlives every window.
  const DecodedPicture* picture_ = nullptr;
};
