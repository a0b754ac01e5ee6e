// The two ports through which the skinned windows reach the screen: a canvas
// to draw on and the window that owns the controls. Windows implements them
// with GDI and the real dialog; the host with a pixel buffer and a scripted
// window that tests drive.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/skin_types.h"

class ISkinCanvas {
 public:
  virtual ~ISkinCanvas() = default;
  // Fills `rect` with a solid colour.
  virtual void Fill(const SkinRect& rect, SkinColor color) = 0;
  // Copies the top-left width x height pixels of `bitmap` to (x, y).
  virtual void Blit(SkinBitmap bitmap, int x, int y, int width, int height) = 0;
  // Draws `text` into `rect` with the format bits, in `color` over a
  // transparent background; a null font means the canvas' default font.
  virtual void DrawText(const std::wstring& text, const SkinRect& rect, unsigned format,
                        SkinColor color, SkinFont font) = 0;
  // What DrawText with the calculate bit answers: `rect` with its right and
  // bottom moved to the extent of the text as it would be laid out.
  virtual SkinRect MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                               SkinFont font) = 0;
  // Width of `text` on one line.
  virtual int TextWidth(const std::wstring& text, SkinFont font) = 0;
};

// The window that owns a set of controls.
class ISkinWindow {
 public:
  virtual ~ISkinWindow() = default;
  // Delivers a click as WM_COMMAND (synchronously, as SendMessageW does).
  virtual void SendCommand(uintptr_t wParam, intptr_t lParam) = 0;
  // Asks for `rect` to be painted again (no erase).
  virtual void Invalidate(const SkinRect& rect) = 0;
  // A canvas on the window itself for drawing outside a paint pass; may be
  // null when the window has none.
  virtual std::unique_ptr<ISkinCanvas> OpenCanvas() = 0;
};
