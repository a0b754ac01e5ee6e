#include "ui/win32/skin_drawing.h"

#include <cwchar>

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

bool BMData::LoadBits(HINSTANCE module, int id) {
  bitmap_.reset();
  pixels_.clear();
  width_ = height_ = 0;
  bitmap_.reset(LoadBitmapW(module, MAKEINTRESOURCEW(id)));
  if (!bitmap_) return false;
  BITMAP info{};
  if (GetObjectW(bitmap_.get(), sizeof info, &info) == 0) return false;
  width_ = info.bmWidth;
  height_ = info.bmHeight;
  // The pixels as 32-bit values whatever the resource's depth.
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width_;
  format.bmiHeader.biHeight = -height_;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  gdi::WindowDc screen(nullptr);
  const int rows = GetDIBits(screen.get(), bitmap_.get(), 0, static_cast<UINT>(height_),
                             pixels_.data(), &format, DIB_RGB_COLORS);
  return rows == height_ && !pixels_.empty();
}
