// The canvas and window ports on Windows: drawing through GDI into a device
// context, and the dialog window that owns the controls. Both take design
// pixels and draw or invalidate at the window's scale (ui/dpi_scale.h): the
// canvas scales rectangles and fonts and blits pictures made at that scale,
// so text, lines and pictures are drawn at device resolution.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/dpi_scale.h"
#include "ui/skin_canvas.h"
#include "ui/win32/gdi_handles.h"

class BMData;

// Skin bitmaps are pictures (BMData) and skin fonts design-size HFONTs here.
// A picture is referred to rather than its bitmap, so a picture made again
// at a new scale is drawn by every control that shows it.
inline const BMData* ToPicture(SkinBitmap bitmap) { return static_cast<const BMData*>(bitmap); }
inline HFONT ToFont(SkinFont font) { return static_cast<HFONT>(const_cast<void*>(font)); }
inline SkinBitmap FromPicture(const BMData& picture) { return &picture; }
inline SkinFont FromHandle(HFONT font) { return font; }
inline RECT ToRect(const SkinRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline SkinRect FromRect(const RECT& r) { return SkinRect{r.left, r.top, r.right, r.bottom}; }

// The font `font` (of design height) at `scale`: itself at 96 dpi, else a
// font of the same face and weight with its height scaled, made once and
// kept for the rest of the process.
HFONT FontAtScale(HFONT font, const DpiScale& scale);

// Draws on a device context the caller owns.
class GdiCanvas : public ISkinCanvas {
 public:
  explicit GdiCanvas(HDC dc, DpiScale scale = DpiScale()) : dc_(dc), scale_(scale) {}

  void Fill(const SkinRect& rect, SkinColor color) override;
  // Pictures with a mask (keyed ones) leave the page under their key colour.
  void Blit(SkinBitmap bitmap, int x, int y, int width, int height) override;
  void DrawText(const std::wstring& text, const SkinRect& rect, unsigned format, SkinColor color,
                SkinFont font) override;
  SkinRect MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                       SkinFont font) override;
  int TextWidth(const std::wstring& text, SkinFont font) override;

  // `pixels` (pixelWidth x pixelHeight, rows from the top, made at this
  // canvas' scale) with their top-left corner at design point (x, y).
  void DrawPixels(const std::vector<uint32_t>& pixels, int pixelWidth, int pixelHeight, int x,
                  int y);

  HDC Dc() const { return dc_; }
  const DpiScale& Scale() const { return scale_; }

 private:
  HDC dc_;
  DpiScale scale_;
};

// The dialog window as the owner of its controls.
class GdiWindow : public ISkinWindow {
 public:
  explicit GdiWindow(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }
  void SetScale(DpiScale scale) { scale_ = scale; }

  void SendCommand(uintptr_t wParam, intptr_t lParam) override;
  void Invalidate(const SkinRect& rect) override;
  // A canvas on the window's own device context, released with the canvas.
  std::unique_ptr<ISkinCanvas> OpenCanvas() override;

 private:
  HWND window_;
  DpiScale scale_;
};
