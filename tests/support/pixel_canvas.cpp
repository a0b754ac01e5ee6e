/*
 * Renders onto a plain width-by-height array of colours so tests can check drawing without a
 * screen, and keeps every DrawText call and every Blit in lists for later inspection. Text uses a
 * fixed metric: GlyphWidth gives wide characters the full font height and others half of it.
 * LayOut splits text into lines at newlines and, with word breaking, by that metric; Place then
 * positions the block in the target rectangle. DrawText and MeasureText share LayOut, so a
 * measured size matches what is drawn, without the alignment Place adds. WritePng builds a PNG by
 * hand from raw rows, stored zlib blocks and CRC-checked chunks.
 */
#include "support/pixel_canvas.h"

#include <algorithm>
#include <cstdio>

namespace {

// Characters in these fixed ranges take a full-height cell; every other character is narrow.
bool IsWide(wchar_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// Bitwise CRC, one bit per inner step: 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the constant is XORed in without a branch. Passing an earlier result as crc
// continues a running checksum.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe32(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

// One PNG chunk: a big-endian length that counts only the data, then the four-letter type and the
// data, then a CRC that covers type and data but not the length.
void PutChunk(std::vector<unsigned char>& out, const char* type,
              const std::vector<unsigned char>& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // Type and data go into one buffer so the CRC can be taken over both in a single pass.
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(body.data(), body.size()));
}

}  // namespace

// Every pixel starts as the background; the pixel count is computed in size_t rather than int.
PixelCanvas::PixelCanvas(int width, int height, SkinColor background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, background) {}

int PixelCanvas::FontHeight(SkinFont font) {
  // A null font falls back to a default PixelFont, giving a line height of 16; any other font is
  // cast to PixelFont.
  return font != nullptr ? static_cast<const PixelFont*>(font)->height : PixelFont{}.height;
}

int PixelCanvas::GlyphWidth(wchar_t c, int fontHeight) {
  // With height 16 a narrow glyph is 8 wide and a wide one 16; the floor of 1 keeps a narrow glyph
  // from having zero width when the height is 0 or 1.
  return IsWide(c) ? fontHeight : std::max(1, fontHeight / 2);
}

void PixelCanvas::Fill(const SkinRect& rect, SkinColor color) {
  // The rectangle is clipped to the canvas; an empty or inverted rectangle leaves the loops
  // nothing to do.
  const int left = std::max(0, rect.left), right = std::min(width_, rect.right);
  const int top = std::max(0, rect.top), bottom = std::min(height_, rect.bottom);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = color;
  }
}

void PixelCanvas::Blit(SkinBitmap bitmap, int x, int y, int width, int height) {
  // The call is recorded before anything is drawn, so a null bitmap still shows up in Blits.
  blits_.push_back(BlitRecord{bitmap, x, y, width, height});
  const auto* image = static_cast<const PixelImage*>(bitmap);
  if (image == nullptr) return;
  // Copies no more than the requested size and no more than the image's size, and skips cells
  // outside the canvas; each 0x00RRGGBB pixel is unpacked into SkinRgb.
  for (int row = 0; row < height && row < image->height; ++row) {
    for (int col = 0; col < width && col < image->width; ++col) {
      const int tx = x + col, ty = y + row;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const uint32_t p = image->pixels[static_cast<size_t>(row) * image->width + col];
      pixels_[static_cast<size_t>(ty) * width_ + tx] =
          SkinRgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  }
}

int PixelCanvas::TextWidth(const std::wstring& text, SkinFont font) {
  const int h = FontHeight(font);
  int width = 0;
  // Same metric as LayOut, with no line breaking.
  for (wchar_t c : text) width += GlyphWidth(c, h);
  return width;
}

std::vector<PixelCanvas::Line> PixelCanvas::LayOut(const std::wstring& text, int width,
                                                   unsigned format, int height) {
  // The height argument is the font height used for glyph widths. Empty text still yields one
  // empty line, and a trailing newline yields an extra empty line, because the loop runs while
  // start is at most the size.
  std::vector<Line> lines;
  auto widthOf = [&](const std::wstring& s) {
    int w = 0;
    for (wchar_t c : s) w += GlyphWidth(c, height);
    return w;
  };
  // Single-line text ignores both newlines and the width and stays one line.
  if (format & skin_format::kSingleLine) {
    lines.push_back(Line{text, widthOf(text)});
    return lines;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring paragraph = text.substr(start, end - start);
    // Without word breaking, each newline-separated paragraph becomes one line, however wide.
    if (!(format & skin_format::kWordBreak)) {
      lines.push_back(Line{paragraph, widthOf(paragraph)});
    } else {
      // Break units: words with their following spaces, and single wide
      // characters; a unit wider than the line breaks between characters.
      std::vector<std::wstring> units;
      std::wstring unit;
      for (wchar_t c : paragraph) {
        if (IsWide(c)) {
          if (!unit.empty()) units.push_back(unit);
          unit.clear();
          units.emplace_back(1, c);
        } else if (c == L' ') {
          unit += c;
          units.push_back(unit);
          unit.clear();
        } else {
          unit += c;
        }
      }
      if (!unit.empty()) units.push_back(unit);
      std::wstring line;
      for (const std::wstring& u : units) {
        // A unit fits when the line with it is no wider than the target, not counting one trailing
        // space: at width 16 and height 16, "ab " measures 24 but counts as 16 and fits. An empty
        // line always takes the next unit, so the loop always makes progress.
        if (widthOf(line + u) - (u.back() == L' ' ? GlyphWidth(L' ', height) : 0) <= width ||
            line.empty()) {
          // A unit too wide on its own is split between characters. For example, "abcd" at width
          // 20 and height 16 stores "ab" (16) when adding "c" would make 24, and leaves "cd" open
          // for the units that follow.
          if (line.empty() && widthOf(u) > width) {
            for (wchar_t c : u) {
              if (!line.empty() && widthOf(line + c) > width) {
                lines.push_back(Line{line, widthOf(line)});
                line.clear();
              }
              line += c;
            }
          } else {
            line += u;
          }
        } else {
          while (!line.empty() && line.back() == L' ') line.pop_back();
          lines.push_back(Line{line, widthOf(line)});
          line = u;
        }
      }
      while (!line.empty() && line.back() == L' ') line.pop_back();
      lines.push_back(Line{line, widthOf(line)});
    }
    // Steps past the newline; at the end of the text this goes past the size and ends the loop.
    start = end + 1;
  }
  return lines;
}

SkinRect PixelCanvas::Place(const std::vector<Line>& lines, const SkinRect& rect, unsigned format,
                            int fontHeight) {
  // The whole block is positioned by its widest line. With a 100-wide rectangle and a widest line
  // of 40, kCenter gives left = rect.left + 30 and kRight gives rect.right - 40; the height is the
  // line count times the font height.
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const int tall = static_cast<int>(lines.size()) * fontHeight;
  SkinRect out{rect.left, rect.top, rect.left + widest, rect.top + tall};
  if (format & skin_format::kCenter) {
    out.left = rect.left + (rect.Width() - widest) / 2;
  } else if (format & skin_format::kRight) {
    out.left = rect.right - widest;
  }
  out.right = out.left + widest;
  // Vertical placement applies to single lines only, as in GDI.
  if (format & skin_format::kSingleLine) {
    // Text 16 high, centred in a rectangle 40 high, starts 12 below rect.top.
    if (format & skin_format::kVCenter) {
      out.top = rect.top + (rect.Height() - tall) / 2;
    } else if (format & skin_format::kBottom) {
      out.top = rect.bottom - tall;
    }
    out.bottom = out.top + tall;
  }
  return out;
}

SkinRect PixelCanvas::MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                                  SkinFont font) {
  // Returns the laid-out size anchored at the rectangle's top-left corner, without the horizontal
  // or vertical alignment that Place applies.
  const int h = FontHeight(font);
  const std::vector<Line> lines = LayOut(text, rect.Width(), format, h);
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  return SkinRect{rect.left, rect.top, rect.left + widest,
                  rect.top + static_cast<int>(lines.size()) * h};
}

void PixelCanvas::DrawText(const std::wstring& text, const SkinRect& rect, unsigned format,
                           SkinColor color, SkinFont font) {
  const int h = FontHeight(font);
  const std::vector<Line> lines = LayOut(text, rect.Width(), format, h);
  const SkinRect placed = Place(lines, rect, format, h);
  // The run keeps both the placed rectangle and the given one, and is recorded before any pixels
  // change.
  runs_.push_back(TextRun{text, placed, rect, format, color, font});
  int y = placed.top;
  for (const Line& line : lines) {
    int x = placed.left;
    // Each line is aligned again by its own width, so in a centred block a shorter line starts
    // right of placed.left.
    if (format & skin_format::kCenter) x = rect.left + (rect.Width() - line.width) / 2;
    if (format & skin_format::kRight) x = rect.right - line.width;
    for (wchar_t c : line.text) {
      const int w = GlyphWidth(c, h);
      // Each non-space glyph becomes a solid block inset one pixel at the sides and a quarter of
      // the height at top and bottom: with h 16 and w 8 it fills columns x+1 to x+6 and rows y+4
      // to y+11.
      if (c != L' ') Fill(SkinRect{x + 1, y + h / 4, x + w - 1, y + h - h / 4}, color);
      x += w;
    }
    y += h;
  }
}

SkinColor PixelCanvas::At(int x, int y) const {
  // Coordinates outside the canvas give 0 instead of indexing the buffer.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

bool PixelCanvas::WritePng(const std::string& path) const {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height_; ++y) {
    // Each scanline starts with filter byte 0 (no filtering), followed by three bytes per pixel.
    raw.push_back(0);
    for (int x = 0; x < width_; ++x) {
      const SkinColor c = At(x, y);
      raw.push_back(static_cast<unsigned char>(SkinRed(c)));
      raw.push_back(static_cast<unsigned char>(SkinGreen(c)));
      raw.push_back(static_cast<unsigned char>(SkinBlue(c)));
    }
  }
  // zlib stream of stored blocks: no compressor needed.
  std::vector<unsigned char> z{0x78, 0x01};
  size_t offset = 0;
  // Stored blocks hold at most 65535 bytes, each led by a final-block flag and its length and that
  // length's ones' complement, both little-endian. A 300 by 300 canvas has 300 × 901 = 270300 raw
  // bytes: four full blocks, then one of 8160. The do-while emits a block even when raw is empty.
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - offset);
    const bool last = offset + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>((~n) >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(offset),
             raw.begin() + static_cast<long>(offset + n));
    offset += n;
  } while (offset < raw.size());
  // Adler-32 of the uncompressed bytes, appended big-endian after the blocks as the zlib format
  // requires.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);

  std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBe32(header, static_cast<uint32_t>(width_));
  PutBe32(header, static_cast<uint32_t>(height_));
  // Bit depth 8 and RGB colour, matching the three bytes per pixel in raw; the remaining fields
  // are zero.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // The file is closed in every case, and either a short write or a failed close returns false.
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}
