#include "ui/win32/gdi_canvas.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "ui/win32/skin_drawing.h"

namespace {

// A canvas that holds the window's device context while it lives.
class WindowCanvas : public GdiCanvas {
 public:
  WindowCanvas(std::unique_ptr<gdi::WindowDc> dc, DpiScale scale)
      : GdiCanvas(dc->get(), scale), dc_(std::move(dc)) {}

 private:
  std::unique_ptr<gdi::WindowDc> dc_;
};

}  // namespace

HFONT FontAtScale(HFONT font, const DpiScale& scale) {
  if (font == nullptr || scale.IsDesign()) return font;
  LOGFONTW design{};
  if (GetObjectW(font, sizeof(design), &design) != sizeof(design)) return font;
  // By what the font is, not by its handle: a handle freed and made again
  // for another font must not find this one.
  using Key = std::tuple<std::wstring, LONG, LONG, int>;
  static std::mutex lock;
  static std::map<Key, gdi::Font> made;
  std::lock_guard<std::mutex> hold(lock);
  gdi::Font& scaled = made[Key{design.lfFaceName, design.lfHeight, design.lfWeight, scale.Dpi()}];
  if (!scaled) {
    LOGFONTW device = design;
    device.lfHeight =
        design.lfHeight < 0 ? -scale.ToDevice(-design.lfHeight) : scale.ToDevice(design.lfHeight);
    scaled.reset(CreateFontIndirectW(&device));
  }
  return scaled ? scaled.get() : font;
}

void GdiCanvas::Fill(const SkinRect& rect, SkinColor color) {
  gdi::Brush brush(CreateSolidBrush(color));
  const RECT r = ToRect(scale_.ToDevice(rect));
  FillRect(dc_, &r, brush.get());
}

void GdiCanvas::Blit(SkinBitmap bitmap, int x, int y, int width, int height) {
  const BMData* picture = ToPicture(bitmap);
  if (picture == nullptr || picture->Handle() == nullptr || picture->Width() <= 0) return;
  // Nothing beyond the picture is copied.
  width = std::min(width, picture->Width());
  height = std::min(height, picture->Height());
  // The picture was made at this canvas' scale: its own pixels for that
  // design area, copied one to one (never stretched, which would blur them)
  // from the scaled corner.
  const int sourceWidth = MulDiv(width, picture->PixelWidth(), picture->Width());
  const int sourceHeight = MulDiv(height, picture->PixelHeight(), picture->Height());
  const int left = scale_.ToDevice(x), top = scale_.ToDevice(y);
  gdi::MemoryDc source(CreateCompatibleDC(dc_));
  if (!source) return;
  auto copy = [&](HBITMAP from, DWORD operation) {
    gdi::Selection select(source.get(), from);
    BitBlt(dc_, left, top, sourceWidth, sourceHeight, source.get(), 0, 0, operation);
  };
  if (picture->Mask() == nullptr) {
    copy(picture->Handle(), SRCCOPY);
    return;
  }
  // The mask is white where the key colour was and the picture black there:
  // AND keeps the page under the holes and clears the rest, OR adds the
  // picture.
  const COLORREF text = ::SetTextColor(dc_, RGB(0, 0, 0));
  const COLORREF back = SetBkColor(dc_, RGB(255, 255, 255));
  copy(picture->Mask(), SRCAND);
  copy(picture->Handle(), SRCPAINT);
  ::SetTextColor(dc_, text);
  SetBkColor(dc_, back);
}

void GdiCanvas::DrawText(const std::wstring& text, const SkinRect& rect, unsigned format,
                         SkinColor color, SkinFont font) {
  gdi::Selection select(dc_, FontAtScale(ToFont(font), scale_));
  SetBkMode(dc_, TRANSPARENT);
  ::SetTextColor(dc_, color);
  RECT r = ToRect(scale_.ToDevice(rect));
  ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format);
}

SkinRect GdiCanvas::MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                                SkinFont font) {
  gdi::Selection select(dc_, FontAtScale(ToFont(font), scale_));
  RECT r = ToRect(scale_.ToDevice(rect));
  ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  if (scale_.IsDesign()) return FromRect(r);
  return SkinRect{scale_.ToDesign(r.left), scale_.ToDesign(r.top), scale_.ToDesignCeil(r.right),
                  scale_.ToDesignCeil(r.bottom)};
}

int GdiCanvas::TextWidth(const std::wstring& text, SkinFont font) {
  gdi::Selection select(dc_, FontAtScale(ToFont(font), scale_));
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  return scale_.ToDesignCeil(size.cx);
}

void GdiCanvas::DrawPixels(const std::vector<uint32_t>& pixels, int pixelWidth, int pixelHeight,
                           int x, int y) {
  if (pixelWidth <= 0 || pixelHeight <= 0 ||
      pixels.size() < static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight)) {
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = pixelWidth;
  info.bmiHeader.biHeight = -pixelHeight;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc_, scale_.ToDevice(x), scale_.ToDevice(y), static_cast<DWORD>(pixelWidth),
                    static_cast<DWORD>(pixelHeight), 0, 0, 0, static_cast<UINT>(pixelHeight),
                    pixels.data(), &info, DIB_RGB_COLORS);
}

void GdiWindow::SendCommand(uintptr_t wParam, intptr_t lParam) {
  if (window_ != nullptr) SendMessageW(window_, WM_COMMAND, wParam, lParam);
}

void GdiWindow::Invalidate(const SkinRect& rect) {
  if (window_ == nullptr) return;
  const RECT r = ToRect(scale_.ToDevice(rect));
  InvalidateRect(window_, &r, FALSE);
}

std::unique_ptr<ISkinCanvas> GdiWindow::OpenCanvas() {
  if (window_ == nullptr) return nullptr;
  auto dc = std::make_unique<gdi::WindowDc>(window_);
  if (dc->get() == nullptr) return nullptr;
  return std::make_unique<WindowCanvas>(std::move(dc), scale_);
}
