// Drawing helpers the skinned dialogs share: fonts by design size, the
// default face, and the holder of a bitmap resource with its pixels.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/win32/gdi_handles.h"

// "ArialMT": the face of the Latin texts.
const wchar_t* DefaultFaceName();
// The face of the message box and of the setup window's CJK-capable texts.
const wchar_t* SkinCjkFaceName();

// A font of `size` design pixels for the window's device context (height
// -MulDiv(size, LOGPIXELSY, 96)), bold or of default weight, the face name
// cut to 32 characters.
gdi::Font CreateSkinFont(int size, bool bold, HWND window, const wchar_t* faceName);

// A bitmap resource and a copy of its pixels (32-bit values, rows from the
// top). Empty when the resource cannot be loaded.
class BMData {
 public:
  BMData() = default;
  BMData(const BMData&) = delete;
  BMData& operator=(const BMData&) = delete;

  // Drops any previous bitmap, then loads resource `id` of the module. True
  // when both the bitmap and its pixels exist.
  bool LoadBits(HINSTANCE module, int id);

  HBITMAP Handle() const { return bitmap_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  gdi::Bitmap bitmap_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};
