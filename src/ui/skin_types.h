// Plain values shared by the skinned windows and their controls: colours,
// rectangles, text formats and opaque references to pictures and fonts.
// Nothing here needs Windows; the values match the Windows ones so the GDI
// side hands them on unchanged.
#pragma once
#include <cstdint>

// 0x00BBGGRR, as COLORREF.
using SkinColor = uint32_t;

constexpr SkinColor SkinRgb(int r, int g, int b) {
  return static_cast<SkinColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int SkinRed(SkinColor c) { return static_cast<int>(c & 0xFF); }
constexpr int SkinGreen(SkinColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int SkinBlue(SkinColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// A picture or a font the dialog owns; controls only refer to them. On
// Windows an HBITMAP or HFONT; on the host whatever the host canvas knows.
using SkinBitmap = const void*;
using SkinFont = const void*;

// A rectangle in design pixels; right and bottom are exclusive for fills, as
// in GDI.
struct SkinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const SkinRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const SkinRect& o) const { return !(*this == o); }
};

// Text format bits (the DrawTextW values).
namespace skin_format {
constexpr unsigned kTop = 0x0000;
constexpr unsigned kLeft = 0x0000;
constexpr unsigned kCenter = 0x0001;
constexpr unsigned kRight = 0x0002;
constexpr unsigned kVCenter = 0x0004;
constexpr unsigned kBottom = 0x0008;
constexpr unsigned kWordBreak = 0x0010;
constexpr unsigned kSingleLine = 0x0020;
constexpr unsigned kCalcRect = 0x0400;
constexpr unsigned kNoPrefix = 0x0800;
constexpr unsigned kEditControl = 0x2000;
}  // namespace skin_format
