/*
 * Paints a one-button message box onto a 480 by 225 canvas, saves it with WritePng to a
 * per-process temporary file, then reads the bytes back and deletes the file. The test parses the
 * PNG by hand. It checks the signature, walks every chunk to verify its CRC and the IHDR size, and
 * gathers the IDAT payload. It reads that payload as stored deflate blocks only, so it relies on
 * WritePng writing uncompressed blocks, and compares sampled RGB pixels with canvas.At.
 */
#include "support/pixel_canvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/skin_message_box_model.h"
#include "ui_test_support.h"

namespace {

// Reads four bytes at `at` as a big-endian value, the byte order PNG uses for lengths, sizes and
// CRCs. The caller keeps at + 3 inside b.
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320. It starts from all ones and inverts at
// the end, which is the checksum PNG stores after each chunk's type and data.
uint32_t Crc(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

TEST(PixelCanvasTest, PngOfAPaintedMessageBoxHoldsItsPixels) {
  ScriptedWindow window;
  const SkinMessageTexts texts{L"Orvane Downloader", L"Short message", L"OK", L""};
  SkinMessageBoxModel box(&window, kSkinMessageOneButton, texts, SkinMessageArt{});
  PixelCanvas canvas(480, 225);
  box.Paint(canvas);
  // The process id in the name keeps parallel test processes from writing to the same file.
  const std::string path = testing::TempDir() + "message-box-" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(canvas.WritePng(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

  // Walk the chunks: each CRC must hold; gather the image data.
  std::vector<unsigned char> zdata;
  // Chunks start after the 8-byte signature. Each chunk is a length, a 4-byte type, the data and a
  // CRC, so 12 framing bytes surround the data.
  size_t at = 8;
  std::string last;
  while (at + 12 <= png.size()) {
    const uint32_t length = Be32(png, at);
    const std::string type(png.begin() + static_cast<long>(at + 4),
                           png.begin() + static_cast<long>(at + 8));
    ASSERT_LE(at + 12 + length, png.size());
    // The CRC covers the type and the data, so it runs over length + 4 bytes starting at at + 4.
    EXPECT_EQ(Crc(&png[at + 4], length + 4), Be32(png, at + 8 + length)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Be32(png, at + 8), 480u);
      EXPECT_EQ(Be32(png, at + 12), 225u);
    }
    if (type == "IDAT") zdata.insert(zdata.end(), &png[at + 8], &png[at + 8] + length);
    last = type;
    at += 12 + length;
  }
  EXPECT_EQ(last, "IEND");

  // The stored deflate blocks give back the rows: filter byte, then RGB.
  std::vector<unsigned char> raw;
  // Skips the 2-byte zlib header. Each stored block is a header byte with the final flag in bit 0,
  // a little-endian length, its complement, then that many data bytes.
  size_t z = 2;
  bool final = false;
  while (!final && z + 5 <= zdata.size()) {
    final = (zdata[z] & 1) != 0;
    const size_t n = zdata[z + 1] | (zdata[z + 2] << 8);
    raw.insert(raw.end(), &zdata[z + 5], &zdata[z + 5] + n);
    z += 5 + n;
  }
  // Each row is one filter byte plus 480 x 3 RGB bytes, 1441 bytes in all, times 225 rows.
  ASSERT_EQ(raw.size(), 225u * (1 + 480 * 3));
  for (int y : {0, 20, 100, 200}) {
    for (int x : {0, 100, 479}) {
      const unsigned char* p = &raw[static_cast<size_t>(y) * (1 + 480 * 3) + 1 + x * 3];
      EXPECT_EQ(SkinRgb(p[0], p[1], p[2]), canvas.At(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
