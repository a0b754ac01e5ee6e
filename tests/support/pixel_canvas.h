// The host's canvas: a pixel buffer plus a record of every text run, with a
// fixed text metric (a glyph is half the font height wide, a CJK glyph as
// wide as high), enough to check layout and colours without a screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/skin_canvas.h"

// A picture the pixel canvas can blit; 0x00RRGGBB pixels, rows from the top.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A font of the pixel canvas: the height of a line in pixels.
struct PixelFont {
  int height = 16;
};

struct TextRun {
  std::wstring text;
  SkinRect rect;    // where the text was laid out (the calculated rectangle)
  SkinRect target;  // the rectangle DrawText was given
  unsigned format = 0;
  SkinColor color = 0;
  SkinFont font = nullptr;
};

struct BlitRecord {
  SkinBitmap bitmap;
  int x, y, width, height;
};

class PixelCanvas : public ISkinCanvas {
 public:
  PixelCanvas(int width, int height, SkinColor background = 0);

  void Fill(const SkinRect& rect, SkinColor color) override;
  // `bitmap` must be a PixelImage.
  void Blit(SkinBitmap bitmap, int x, int y, int width, int height) override;
  // Records the run and marks each glyph cell with a block of the colour.
  void DrawText(const std::wstring& text, const SkinRect& rect, unsigned format, SkinColor color,
                SkinFont font) override;
  SkinRect MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                       SkinFont font) override;
  int TextWidth(const std::wstring& text, SkinFont font) override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour at (x, y); 0 outside.
  SkinColor At(int x, int y) const;
  const std::vector<TextRun>& Runs() const { return runs_; }
  const std::vector<BlitRecord>& Blits() const { return blits_; }
  // Writes the buffer as an 8-bit RGB PNG; false when the file cannot be made.
  bool WritePng(const std::string& path) const;

  static int GlyphWidth(wchar_t c, int fontHeight);
  static int FontHeight(SkinFont font);

 private:
  struct Line {
    std::wstring text;
    int width;
  };
  std::vector<Line> LayOut(const std::wstring& text, int width, unsigned format, int height);
  SkinRect Place(const std::vector<Line>& lines, const SkinRect& rect, unsigned format,
                 int fontHeight);

  int width_;
  int height_;
  std::vector<SkinColor> pixels_;
  std::vector<TextRun> runs_;
  std::vector<BlitRecord> blits_;
};
