/*
 * Builds PNG files in memory with zlib and feeds them to DecodePng; each file has the signature,
 * IHDR, any number of IDAT chunks and IEND, each chunk with its CRC. FilterRows filters rows the
 * way an encoder would. The first test therefore checks that all five filter types undo to the
 * original samples for RGB and RGBA, with the stream split over two IDAT chunks. The second test
 * feeds malformed or unsupported files and requires a false return that leaves the given
 * DecodedPicture untouched, while an unknown ancillary chunk is skipped.
 */
#include "ui/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Writes the most significant byte first.
void PutBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// zlib's crc32 runs over the type and the body together, not over the length.
void PutChunk(std::string& out, const char* type, const std::string& body) {
  PutBigEndian32(out, static_cast<uint32_t>(body.size()));
  const std::string typed = std::string(type, 4) + body;
  out += typed;
  PutBigEndian32(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

std::string Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour,
                   uint8_t interlace = 0) {
  // The IHDR body is 13 bytes: width, height, bit depth, colour type, compression and filter
  // method both 0, then the interlace flag.
  std::string body;
  PutBigEndian32(body, width);
  PutBigEndian32(body, height);
  body += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlace)};
  return body;
}

std::string Deflate(const std::vector<uint8_t>& raw) {
  // compress2 writes a full zlib stream with header and checksum into a buffer sized by
  // compressBound, and the string is then trimmed to the size it reports.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, raw.data(), raw.size(), 9);
  packed.resize(size);
  return packed;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Picks whichever of left a, above b or upper-left c lies nearest to p = a + b - c, preferring
  // a, then b, on ties. For example, a 10, b 20, c 15 gives p 15 and distances 5, 5, 0, so c wins.
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The filtered rows of `samples` (bpp bytes a pixel), row y with filter
// filters[y % size] as an encoder applies it.
std::vector<uint8_t> FilterRows(const std::vector<uint8_t>& samples, size_t stride, size_t bpp,
                                const std::vector<uint8_t>& filters) {
  std::vector<uint8_t> rows;
  const size_t height = samples.size() / stride;
  for (size_t y = 0; y < height; ++y) {
    // Filters cycle per row. With {0, 1, 2, 3, 4, 4, 3} over ten rows, rows 7 to 9 use 0, 1 and 2
    // again.
    const uint8_t filter = filters[y % filters.size()];
    rows.push_back(filter);
    for (size_t x = 0; x < stride; ++x) {
      const int cur = samples[y * stride + x];
      // Neighbours outside the image count as 0. a is the same byte of the previous pixel, b the
      // byte above, and c the byte above a.
      const int a = x >= bpp ? samples[y * stride + x - bpp] : 0;
      const int b = y > 0 ? samples[(y - 1) * stride + x] : 0;
      const int c = x >= bpp && y > 0 ? samples[(y - 1) * stride + x - bpp] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? Paeth(a, b, c)
                                          : 0;
      // The difference wraps modulo 256, matching the wrapping addition a decoder uses to undo it.
      rows.push_back(static_cast<uint8_t>(cur - predicted));
    }
  }
  return rows;
}

std::string Png(const std::string& header, const std::vector<std::string>& idats) {
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  for (const std::string& idat : idats) PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  return png;
}

bool Decode(const std::string& png, DecodedPicture& picture) {
  return DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), picture);
}

// Samples that make every filter's arithmetic wrap somewhere.
std::vector<uint8_t> Samples(size_t count) {
  std::vector<uint8_t> samples(count);
  // Truncated to a byte, so i = 3 gives 291, stored as 35.
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>(i * 97 + (i / 7) * 31);
  return samples;
}

TEST(PngImageTest, EveryRowFilterDecodesToTheSamePixelsInRgbAndRgba) {
  const uint32_t width = 7, height = 10;
  for (const size_t bpp : {size_t{3}, size_t{4}}) {
    SCOPED_TRACE(bpp);
    const std::vector<uint8_t> samples = Samples(width * height * bpp);
    const std::vector<uint8_t> rows = FilterRows(samples, width * bpp, bpp, {0, 1, 2, 3, 4, 4, 3});
    // The compressed stream split over two IDAT chunks, as encoders may.
    const std::string packed = Deflate(rows);
    const std::string png =
        Png(Header(width, height, 8, bpp == 4 ? 6 : 2), {packed.substr(0, 5), packed.substr(5)});
    DecodedPicture picture;
    ASSERT_TRUE(Decode(png, picture));
    ASSERT_EQ(picture.width, 7);
    ASSERT_EQ(picture.height, 10);
    ASSERT_EQ(picture.pixels.size(), size_t{width} * height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const uint8_t* s = &samples[i * bpp];
      // Expected pixels pack alpha in the top byte, then R, G, B. RGB input is expected with alpha
      // 0.
      const uint32_t alpha = bpp == 4 ? s[3] : 0;
      ASSERT_EQ(picture.pixels[i], (alpha << 24) | (uint32_t{s[0]} << 16) | (s[1] << 8) | s[2])
          << "pixel " << i;
    }
  }
}

TEST(PngImageTest, RefusesWhatItCannotDecodeAndLeavesThePictureAlone) {
  const std::string rows = Deflate(FilterRows(Samples(2 * 2 * 3), 6, 3, {0}));
  const std::string good = Png(Header(2, 2, 8, 2), {rows});
  auto withChunkAfterHeader = [&](const char* type) {
    // 8 + 25 is the signature plus the IHDR chunk (12 framing bytes and a 13-byte body), so the
    // extra chunk lands right after IHDR.
    std::string png = good.substr(0, 8 + 25);
    PutChunk(png, type, "x");
    return png + good.substr(8 + 25);
  };
  struct Case {
    const char* what;
    std::string png;
  };
  // The last 12 bytes of good are the empty IEND chunk, and byte 40 falls inside the IDAT chunk.
  // Heights 3 and 1 disagree with the two rows of data. Filter byte 5 lies outside 0 to 4.
  const Case cases[] = {
      {"not a PNG", "GIF89a" + good.substr(6)},
      {"cut before IEND", good.substr(0, good.size() - 12)},
      {"cut inside a chunk", good.substr(0, 40)},
      {"palette colours", Png(Header(2, 2, 8, 3), {rows})},
      {"16-bit samples", Png(Header(2, 2, 16, 2), {rows})},
      {"interlaced", Png(Header(2, 2, 8, 2, 1), {rows})},
      {"no width", Png(Header(0, 2, 8, 2), {rows})},
      {"larger than the limit", Png(Header(4097, 4096, 8, 2), {rows})},
      {"fewer samples than rows", Png(Header(2, 3, 8, 2), {rows})},
      {"more samples than rows", Png(Header(2, 1, 8, 2), {rows})},
      {"no IDAT", Png(Header(2, 2, 8, 2), {})},
      {"unknown row filter",
       Png(Header(2, 2, 8, 2), {Deflate({5, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6})})},
      {"not zlib data", Png(Header(2, 2, 8, 2), {"plain bytes"})},
      {"an unknown critical chunk", withChunkAfterHeader("PLTX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedPicture picture;
    // The width is preset to 99 so that any partial write before the failure shows up.
    picture.width = 99;
    EXPECT_FALSE(Decode(c.png, picture));
    EXPECT_EQ(picture.width, 99);
    EXPECT_TRUE(picture.pixels.empty());
  }
  // An ancillary chunk is skipped.
  DecodedPicture picture;
  // In PNG a lowercase first letter marks tEXt as ancillary, so the decoder skips it. PLTX starts
  // with an uppercase letter and so counts as critical.
  EXPECT_TRUE(Decode(withChunkAfterHeader("tEXt"), picture));
  EXPECT_TRUE(Decode(good, picture));
}

}  // namespace
