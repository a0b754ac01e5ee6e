#include "ui/win32/skin_drawing.h"

#include <cwchar>

#include "ui/art_store.h"

const wchar_t* DefaultFaceName() { return L"ArialMT"; }

const wchar_t* SkinCjkFaceName() { return L"\u5fae\u8f6f\u96c5\u9ed1"; }

gdi::Font CreateSkinFont(int size, bool bold, HWND window, const wchar_t* faceName) {
  gdi::WindowDc dc(window);
  const int dpiY = dc.get() != nullptr ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
  LOGFONTW font{};
  font.lfHeight = -MulDiv(size, dpiY, 96);
  if (bold) font.lfWeight = FW_BOLD;
  if (faceName != nullptr) wcsncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return gdi::Font(CreateFontIndirectW(&font));
}

bool BMData::Load(int id) {
  bitmap_.reset();
  picture_ = nullptr;
  const DecodedPicture* picture = Artwork().Find(id);
  if (picture == nullptr) return false;
  // A bitmap of the screen's format, as the painting blits it.
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = picture->width;
  format.bmiHeader.biHeight = -picture->height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  gdi::WindowDc screen(nullptr);
  bitmap_.reset(CreateDIBitmap(screen.get(), &format.bmiHeader, CBM_INIT, picture->pixels.data(),
                               &format, DIB_RGB_COLORS));
  if (!bitmap_) return false;
  picture_ = picture;
  return true;
}
