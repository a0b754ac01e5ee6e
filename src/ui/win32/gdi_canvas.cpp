#include "ui/win32/gdi_canvas.h"

namespace {

// A canvas that holds the window's device context while it lives.
class WindowCanvas : public GdiCanvas {
 public:
  explicit WindowCanvas(std::unique_ptr<gdi::WindowDc> dc)
      : GdiCanvas(dc->get()), dc_(std::move(dc)) {}

 private:
  std::unique_ptr<gdi::WindowDc> dc_;
};

}  // namespace

void GdiCanvas::Fill(const SkinRect& rect, SkinColor color) {
  gdi::Brush brush(CreateSolidBrush(color));
  const RECT r = ToRect(rect);
  FillRect(dc_, &r, brush.get());
}

void GdiCanvas::Blit(SkinBitmap bitmap, int x, int y, int width, int height) {
  if (bitmap == nullptr) return;
  gdi::MemoryDc source(CreateCompatibleDC(dc_));
  if (!source) return;
  gdi::Selection select(source.get(), ToBitmap(bitmap));
  BitBlt(dc_, x, y, width, height, source.get(), 0, 0, SRCCOPY);
}

void GdiCanvas::DrawText(const std::wstring& text, const SkinRect& rect, unsigned format,
                         SkinColor color, SkinFont font) {
  gdi::Selection select(dc_, ToFont(font));
  SetBkMode(dc_, TRANSPARENT);
  ::SetTextColor(dc_, color);
  RECT r = ToRect(rect);
  ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format);
}

SkinRect GdiCanvas::MeasureText(const std::wstring& text, const SkinRect& rect, unsigned format,
                                SkinFont font) {
  gdi::Selection select(dc_, ToFont(font));
  RECT r = ToRect(rect);
  ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  return FromRect(r);
}

int GdiCanvas::TextWidth(const std::wstring& text, SkinFont font) {
  gdi::Selection select(dc_, ToFont(font));
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void GdiWindow::SendCommand(uintptr_t wParam, intptr_t lParam) {
  if (window_ != nullptr) SendMessageW(window_, WM_COMMAND, wParam, lParam);
}

void GdiWindow::Invalidate(const SkinRect& rect) {
  if (window_ == nullptr) return;
  const RECT r = ToRect(rect);
  InvalidateRect(window_, &r, FALSE);
}

std::unique_ptr<ISkinCanvas> GdiWindow::OpenCanvas() {
  if (window_ == nullptr) return nullptr;
  auto dc = std::make_unique<gdi::WindowDc>(window_);
  if (dc->get() == nullptr) return nullptr;
  return std::make_unique<WindowCanvas>(std::move(dc));
}
