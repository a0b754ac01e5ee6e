// Text measures at the window's scale: the fonts drawn at a dpi above 96 are
// the design heights scaled (ui/dpi_scale.h), and their widths do not scale
// exactly with them (hinting, whole-pixel advances). The pages' layout, in
// design pixels, takes the widths measured in the scaled fonts, rounded up,
// so a text that fits in the layout fits on the screen.
#pragma once
#include "setup/page_texts_layout.h"
#include "ui/dpi_scale.h"

class ScaledTextMeasure : public ITextMeasure {
 public:
  // `device` measures in device pixels for a font height in device pixels;
  // it outlives this object.
  ScaledTextMeasure(const ITextMeasure& device, DpiScale scale) : device_(device), scale_(scale) {}

  int Width(const std::wstring& text, const PageFont& font) const override;
  int LineHeight(const PageFont& font) const override;

 private:
  PageFont DeviceFont(const PageFont& font) const;

  const ITextMeasure& device_;
  DpiScale scale_;
};
