// Text widths and line heights in the setup window's GDI fonts, in pixels
// of the font's own height (ScaledTextMeasure asks for the heights of the
// window's scale); it also makes and keeps those fonts.
#pragma once
#include <windows.h>

#include <map>
#include <utility>

#include "setup/page_texts_layout.h"
#include "ui/win32/gdi_handles.h"

class GdiTextMeasure : public ITextMeasure {
 public:
  // `skinFace` and `bodyFace` name the faces of PageFace::kSkin and kBody;
  // both outlive this object.
  GdiTextMeasure(const wchar_t* skinFace, const wchar_t* bodyFace);

  // The font of `font`, made on first use and kept with this object.
  HFONT Font(const PageFont& font) const;

  int Width(const std::wstring& text, const PageFont& font) const override;
  int LineHeight(const PageFont& font) const override;

 private:
  const wchar_t* skinFace_;
  const wchar_t* bodyFace_;
  mutable std::map<std::pair<PageFace, int>, gdi::Font> fonts_;
};
