// The canvas and window ports on Windows: drawing through GDI into a device
// context, and the dialog window that owns the controls.
#pragma once
#include <windows.h>

#include <memory>

#include "ui/skin_canvas.h"
#include "ui/win32/gdi_handles.h"

// Skin bitmaps are HBITMAPs and skin fonts HFONTs here.
inline HBITMAP ToBitmap(SkinBitmap bitmap) {
  return static_cast<HBITMAP>(const_cast<void*>(bitmap));
}
inline HFONT ToFont(SkinFont font) { return static_cast<HFONT>(const_cast<void*>(font)); }
inline SkinBitmap FromHandle(HBITMAP bitmap) { return bitmap; }
inline SkinFont FromHandle(HFONT font) { return font; }
inline RECT ToRect(const SkinRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline SkinRect FromRect(const RECT& r) { return SkinRect{r.left, r.top, r.right, r.bottom}; }

// Draws on a device context the caller owns.
class GdiCanvas : public ISkinCanvas {
 public:
  explicit GdiCanvas(HDC dc) : dc_(dc) {}

  void Fill(const SkinRect& rect, SkinColor color) override;
  void Blit(SkinBitmap bitmap, int x, int y, int width, int height) override;
  void DrawText(const std::wstring& text, const SkinRect& rect, unsigned format, SkinColor color,
                SkinFont font) override;
  SkinRect MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                       SkinFont font) override;
  int TextWidth(const std::wstring& text, SkinFont font) override;

  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
};

// The dialog window as the owner of its controls.
class GdiWindow : public ISkinWindow {
 public:
  explicit GdiWindow(HWND window = nullptr) : window_(window) {}
  void Attach(HWND window) { window_ = window; }

  void SendCommand(uintptr_t wParam, intptr_t lParam) override;
  void Invalidate(const SkinRect& rect) override;
  // A canvas on the window's own device context, released with the canvas.
  std::unique_ptr<ISkinCanvas> OpenCanvas() override;

 private:
  HWND window_;
};
