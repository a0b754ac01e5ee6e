/*
 * Decodes a PNG in two passes. First it walks the chunks after the signature: it reads IHDR, which
 * must come first, appends each IDAT body and stops at IEND. Then it inflates the joined data to
 * exactly height rows of a filter byte plus stride bytes. It undoes the filters top-down in place
 * and packs each pixel into 0xAARRGGBB. `picture` is assigned only at the end, so every failure
 * leaves it as it was.
 */
#include "ui/png_image.h"

#include <zlib.h>

#include <cstring>
#include <utility>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Picks whichever neighbour is nearest to left + up - upLeft; ties go to left, then up. For left
// 10, up 20 and upLeft 15, the estimate is 15 and the distances are 5, 5 and 0, so it returns
// upLeft.
int Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = estimate > left ? estimate - left : left - estimate;
  const int toUp = estimate > up ? estimate - up : up - estimate;
  const int toUpLeft = estimate > upLeft ? estimate - upLeft : upLeft - estimate;
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes the row filters in place: `rows` holds each row's filter byte and
// then its `stride` bytes of samples, `bpp` bytes a pixel. The row above the
// first is zeros.
bool Unfilter(std::vector<uint8_t>& rows, size_t height, size_t stride, size_t bpp) {
  const std::vector<uint8_t> zeros(stride, 0);
  const uint8_t* up = zeros.data();
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + y * (stride + 1);
    uint8_t* cur = row + 1;
    switch (row[0]) {
      case 0:
        break;
      case 1:
        // The first bpp bytes have no left neighbour, so they stay as they are. The uint8_t cast
        // makes every sum wrap modulo 256.
        for (size_t x = bpp; x < stride; ++x) cur[x] = static_cast<uint8_t>(cur[x] + cur[x - bpp]);
        break;
      case 2:
        for (size_t x = 0; x < stride; ++x) cur[x] = static_cast<uint8_t>(cur[x] + up[x]);
        break;
      case 3:
        for (size_t x = 0; x < stride; ++x) {
          const int left = x >= bpp ? cur[x - bpp] : 0;
          // Adding in int keeps left + up from wrapping before the halving, which rounds down.
          cur[x] = static_cast<uint8_t>(cur[x] + (left + up[x]) / 2);
        }
        break;
      case 4:
        for (size_t x = 0; x < stride; ++x) {
          const int left = x >= bpp ? cur[x - bpp] : 0;
          const int upLeft = x >= bpp ? up[x - bpp] : 0;
          cur[x] = static_cast<uint8_t>(cur[x] + Paeth(left, up[x], upLeft));
        }
        break;
      default:
        return false;
    }
    // `up` points at the row just rebuilt, so the next row's filters see reconstructed bytes; this
    // is why rows must go top-down.
    up = cur;
  }
  return true;
}

// Inflates the zlib stream `packed` into exactly `out.size()` bytes.
bool InflateExactly(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // A stream that is too short leaves avail_out above 0, and one that is too long never reaches
  // Z_STREAM_END; both are refused.
  const bool whole = result == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return whole;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedPicture& picture) {
  if (data == nullptr || size < sizeof kSignature ||
      std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return false;
  }
  size_t at = sizeof kSignature;
  uint32_t width = 0, height = 0;
  size_t bpp = 0;
  bool header = false, end = false;
  std::vector<uint8_t> packed;
  while (!end) {
    // This cannot underflow: `at` only grows by a chunk already checked to fit, so it stays at or
    // below size.
    if (size - at < 12) return false;  // length, type, CRC
    const uint32_t length = ReadBigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    // The check is written as a subtraction so that a huge length cannot overflow the bound.
    if (length > size - at - 12) return false;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (header || length != 13) return false;
      width = ReadBigEndian32(body);
      height = ReadBigEndian32(body + 4);
      const uint8_t depth = body[8], colour = body[9];
      const uint8_t compression = body[10], filtering = body[11], interlace = body[12];
      // Dividing instead of multiplying keeps width x height within kMaxPicturePixels without
      // overflow; for example height 4096 with width 4097 is refused.
      if (width == 0 || height == 0 || width > kMaxPicturePixels / height) return false;
      if (depth != 8 || (colour != kColourRgb && colour != kColourRgba)) return false;
      if (compression != 0 || filtering != 0 || interlace != 0) return false;
      bpp = colour == kColourRgba ? 4 : 3;
      header = true;
    } else if (!header) {
      return false;  // IHDR comes first
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      packed.insert(packed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      end = true;
    } else if ((type[0] & 0x20) == 0) {
      return false;  // a critical chunk this decoder does not know (a palette)
    }
    // Skips length, type, body and the 4-byte CRC.
    at += size_t{length} + 12;
  }
  const size_t stride = size_t{width} * bpp;
  std::vector<uint8_t> rows(height * (stride + 1));
  // A picture with no IDAT data is refused before zlib sees it.
  if (packed.empty() || !InflateExactly(packed, rows) || !Unfilter(rows, height, stride, bpp)) {
    return false;
  }
  DecodedPicture decoded;
  decoded.width = static_cast<int>(width);
  decoded.height = static_cast<int>(height);
  decoded.pixels.resize(size_t{width} * height);
  uint32_t* out = decoded.pixels.data();
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* p = rows.data() + y * (stride + 1) + 1;
    for (size_t x = 0; x < width; ++x, p += bpp) {
      // RGB pixels get 0 in the top byte, as the header describes.
      const uint32_t alpha = bpp == 4 ? p[3] : 0;
      *out++ = (alpha << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  picture = std::move(decoded);
  return true;
}
