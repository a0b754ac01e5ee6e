// A scripted owner window for control and dialog tests: it records the
// commands the controls send and lends its own pixel canvas.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "support/pixel_canvas.h"
#include "ui/skin_canvas.h"

class ScriptedWindow : public ISkinWindow {
 public:
  ScriptedWindow() : canvas_(640, 480, SkinRgb(255, 255, 255)) {}

  void SendCommand(uintptr_t wParam, intptr_t lParam) override {
    commands.emplace_back(wParam, lParam);
  }
  void Invalidate(const SkinRect& rect) override { invalidated.push_back(rect); }
  std::unique_ptr<ISkinCanvas> OpenCanvas() override {
    ++canvasesOpened;
    return std::make_unique<Borrowed>(canvas_);
  }
  PixelCanvas& Canvas() { return canvas_; }

  std::vector<std::pair<uintptr_t, intptr_t>> commands;
  std::vector<SkinRect> invalidated;
  int canvasesOpened = 0;

 private:
  // Hands the drawing on to the window's own canvas.
  class Borrowed : public ISkinCanvas {
   public:
    explicit Borrowed(PixelCanvas& target) : target_(target) {}
    void Fill(const SkinRect& r, SkinColor c) override { target_.Fill(r, c); }
    void Blit(SkinBitmap b, int x, int y, int w, int h) override { target_.Blit(b, x, y, w, h); }
    void DrawText(const std::wstring& t, const SkinRect& r, unsigned f, SkinColor c,
                  SkinFont font) override {
      target_.DrawText(t, r, f, c, font);
    }
    SkinRect MeasureText(const std::wstring& t, const SkinRect& r, unsigned f,
                         SkinFont font) override {
      return target_.MeasureText(t, r, f, font);
    }
    int TextWidth(const std::wstring& t, SkinFont font) override {
      return target_.TextWidth(t, font);
    }

   private:
    PixelCanvas& target_;
  };

  PixelCanvas canvas_;
};

// A solid picture of one colour.
inline PixelImage SolidImage(int width, int height, uint32_t rgb) {
  return PixelImage{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, rgb)};
}
