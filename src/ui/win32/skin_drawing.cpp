/*
 * Turns program artwork into GDI bitmaps at a window's scale and makes skin fonts. BMData::Load
 * finds the picture in the artwork store and works out its design size from the art's percent.
 * When the device size differs from the artwork, it keeps a scaled copy. It then builds a
 * screen-format colour bitmap and, for keyed pictures, a one-bit mask of the key colour. The
 * colour bitmap has black where the mask is white.
 */
#include "ui/win32/skin_drawing.h"

#include <cwchar>

#include "ui/art_store.h"
#include "ui/picture_scale.h"

namespace {

// A bitmap of the screen's format from 32-bit pixels, rows from the top.
HBITMAP ScreenBitmap(const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, matching pixels stored from the top row.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  gdi::WindowDc screen(nullptr);
  // The screen DC gives the bitmap the display's format, so it can be selected into
  // screen-compatible memory DCs.
  return CreateDIBitmap(screen.get(), &format.bmiHeader, CBM_INIT, pixels.data(), &format,
                        DIB_RGB_COLORS);
}

// A one-bit bitmap, white (1) where `pixels` hold the key colour.
HBITMAP KeyMask(const std::vector<uint32_t>& pixels, int width, int height) {
  // Monochrome bitmap rows are padded to 16-bit words; a width of 20 gives (20+15)/16*2 = 4 bytes
  // per row.
  const int stride = (width + 15) / 16 * 2;  // rows of whole 16-bit words
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The top byte is ignored, so only RGB is compared with the key.
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == kPictureKeyColour) {
        // The leftmost pixel of each byte takes the high bit: x = 9 sets 0x40 in byte 1 of the
        // row.
        bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return CreateBitmap(width, height, 1, 1, bits.data());
}

}  // namespace

const wchar_t* DefaultFaceName() { return L"ArialMT"; }

const wchar_t* SkinCjkFaceName() { return L"\u5fae\u8f6f\u96c5\u9ed1"; }

gdi::Font CreateSkinFont(int size, bool bold, const wchar_t* faceName) {
  LOGFONTW font{};
  // A negative height asks for the character (em) height instead of the cell height.
  font.lfHeight = -size;
  if (bold) font.lfWeight = FW_BOLD;
  // The struct is zeroed, so copying at most LF_FACESIZE-1 characters keeps the name terminated. A
  // null face leaves the choice to the system.
  if (faceName != nullptr) wcsncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return gdi::Font(CreateFontIndirectW(&font));
}

bool BMData::Load(int id, const DpiScale& scale, Kind kind) {
  // Everything is cleared first, so a failed load leaves an empty holder.
  bitmap_.reset();
  mask_.reset();
  picture_ = nullptr;
  scaled_ = DecodedPicture();
  width_ = height_ = 0;
  const int percent = scale.ArtPercent();
  const DecodedPicture* art = Artwork().Find(id, percent);
  if (art == nullptr) return false;
  // Design size is artwork size × 100 / percent, truncated. For example, 64 px art at 200 gives 32
  // design pixels.
  const int width = art->width * 100 / percent, height = art->height * 100 / percent;
  const int pixelWidth = scale.ToDevice(width), pixelHeight = scale.ToDevice(height);
  const DecodedPicture* picture = art;
  // Scaling is done only when the device size differs from the artwork; otherwise picture_ points
  // straight into the store and scaled_ stays empty.
  if (pixelWidth != art->width || pixelHeight != art->height) {
    const uint32_t key = kPictureKeyColour;
    scaled_ = ScalePicture(*art, pixelWidth, pixelHeight, kind == kKeyed ? &key : nullptr);
    picture = &scaled_;
  }
  if (kind == kKeyed) {
    // The colour bitmap is black under the mask, so OR-ing it adds nothing
    // there.
    std::vector<uint32_t> colour = picture->pixels;
    for (uint32_t& p : colour) {
      if ((p & 0xFFFFFF) == kPictureKeyColour) p = 0;
    }
    bitmap_.reset(ScreenBitmap(colour, picture->width, picture->height));
    // The mask is built from the unmodified pixels, because the colour copy has already had its
    // key pixels turned black.
    mask_.reset(KeyMask(picture->pixels, picture->width, picture->height));
    // A keyed picture is never left with a colour bitmap but no mask.
    if (!mask_) bitmap_.reset();
  } else {
    bitmap_.reset(ScreenBitmap(picture->pixels, picture->width, picture->height));
  }
  if (!bitmap_) return false;
  // picture_ may point at this object's own scaled_, so the holder cannot be copied without
  // leaving it pointing into another object.
  picture_ = picture;
  width_ = width;
  height_ = height;
  return true;
}
