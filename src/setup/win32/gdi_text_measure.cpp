/*
 * Measures text in GDI fonts that it creates on first use and caches by face and height. Width and
 * LineHeight each open a throwaway memory device context, select the cached font into it and ask
 * GDI for the extent or metrics.
 */
#include "setup/win32/gdi_text_measure.h"

#include "ui/win32/skin_drawing.h"

GdiTextMeasure::GdiTextMeasure(const wchar_t* skinFace, const wchar_t* bodyFace)
    : skinFace_(skinFace), bodyFace_(bodyFace) {}

HFONT GdiTextMeasure::Font(const PageFont& font) const {
  // operator[] inserts an empty font the first time a (face, height) pair is asked for, which the
  // next test catches; later calls reuse the same handle.
  gdi::Font& made = fonts_[{font.face, font.height}];
  if (!made) {
    made = CreateSkinFont(font.height, false, font.face == PageFace::kBody ? bodyFace_ : skinFace_);
  }
  return made.get();
}

int GdiTextMeasure::Width(const std::wstring& text, const PageFont& font) const {
  gdi::MemoryDc memory(CreateCompatibleDC(nullptr));
  // Empty text measures zero without selecting a font, as does any text when no DC can be made.
  if (!memory || text.empty()) return 0;
  gdi::Selection select(memory.get(), Font(font));
  SIZE size{};
  GetTextExtentPoint32W(memory.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int GdiTextMeasure::LineHeight(const PageFont& font) const {
  gdi::MemoryDc memory(CreateCompatibleDC(nullptr));
  // Without a DC the font's own requested height stands in for the metric.
  if (!memory) return font.height;
  gdi::Selection select(memory.get(), Font(font));
  TEXTMETRICW metrics{};
  GetTextMetricsW(memory.get(), &metrics);
  return metrics.tmHeight;
}
