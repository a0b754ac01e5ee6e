/*
 * Converts a font's design height to device pixels, measures with the device measure, then rounds
 * the device result up into design pixels.
 */
#include "setup/scaled_text_measure.h"

PageFont ScaledTextMeasure::DeviceFont(const PageFont& font) const {
  return PageFont{font.face, scale_.ToDevice(font.height)};
}

int ScaledTextMeasure::Width(const std::wstring& text, const PageFont& font) const {
  return scale_.ToDesignCeil(device_.Width(text, DeviceFont(font)));
}

int ScaledTextMeasure::LineHeight(const PageFont& font) const {
  return scale_.ToDesignCeil(device_.LineHeight(DeviceFont(font)));
}
