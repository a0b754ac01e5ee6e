#include "ui/win32/wnd_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "system/win32/win32_handles.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                            BLENDFUNCTION*, DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

UpdateLayeredWindowFn g_updateLayeredWindow = nullptr;
DwmIsCompositionEnabledFn g_dwmIsCompositionEnabled = nullptr;
HINSTANCE g_instance = nullptr;
constexpr wchar_t kShadowClass[] = L"QuillShadowWnd";

std::map<HWND, CWndShadow*>& ShadowMap() {
  static std::map<HWND, CWndShadow*> map;
  return map;
}

// Distance of a point from a rectangle (0 inside it).
double DistanceToRect(int x, int y, const RECT& r) {
  const int dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
  const int dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

}  // namespace

bool CWndShadow::Initialize(HINSTANCE instance) {
  g_instance = instance;
  HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
  if (user32 != nullptr) {
    g_updateLayeredWindow =
        win32::ProcAddress<UpdateLayeredWindowFn>(user32, "UpdateLayeredWindow");
  }
  if (g_updateLayeredWindow == nullptr) return false;
  // The library stays loaded for the process: the shadow asks it on every
  // composition change.
  HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  if (dwm != nullptr) {
    g_dwmIsCompositionEnabled =
        win32::ProcAddress<DwmIsCompositionEnabledFn>(dwm, "DwmIsCompositionEnabled");
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kShadowClass;
  RegisterClassExW(&wc);
  return true;
}

void CWndShadow::Create(HWND owner, bool showNow) {
  if (created_ || g_updateLayeredWindow == nullptr || owner == nullptr) return;
  created_ = true;
  owner_ = owner;
  shadow_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUP, 0,
                            0, 0, 0, owner, nullptr, g_instance, nullptr);
  status_ = kEnabled | (showNow ? kOwnerVisible : 0);
  ShadowMap()[owner] = this;
  if (showNow) Show();
  ownerProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::OwnerProc)));
}

void CWndShadow::Show() {
  if (shadow_ == nullptr || (status_ & kDisabledByComposition)) return;
  status_ |= kVisible;
  Update();
  ShowWindow(shadow_, SW_SHOWNOACTIVATE);
}

void CWndShadow::Hide() {
  if (shadow_ == nullptr) return;
  status_ &= static_cast<BYTE>(~kVisible);
  ShowWindow(shadow_, SW_HIDE);
}

void CWndShadow::Update() {
  RECT ownerRect{};
  GetWindowRect(owner_, &ownerRect);
  const int width = ownerRect.right - ownerRect.left + 2 * size_;
  const int height = ownerRect.bottom - ownerRect.top + 2 * size_;
  if (width <= 0 || height <= 0) return;

  // The owner's outline inside the shadow bitmap.
  const RECT outline{size_, size_, size_ + ownerRect.right - ownerRect.left,
                     size_ + ownerRect.bottom - ownerRect.top};
  const int solid = std::max(0, size_ - sharpness_);
  const int reach = std::max(size_, sharpness_);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) {
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const double d = DistanceToRect(x, y, outline);
        double alpha = 0;
        // The shadow lies above its owner in z-order: inside the owner's
        // outline it stays clear.
        if (d <= 0) {
          alpha = 0;
        } else if (d < solid) {
          alpha = darkness_;
        } else if (d <= reach) {
          alpha = (1.0 - (d - solid) / (sharpness_ + 1)) * darkness_;
        }
        alpha = std::max(0.0, alpha);
        const auto a = static_cast<uint32_t>(alpha);
        const uint32_t r = GetRValue(color_) * a / 255;
        const uint32_t g = GetGValue(color_) * a / 255;
        const uint32_t b = GetBValue(color_) * a / 255;
        pixels[y * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT position{ownerRect.left + xOffset_ - size_, ownerRect.top + yOffset_ - size_};
    SIZE extent{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    g_updateLayeredWindow(shadow_, screen, &position, &extent, memory, &origin, 0, &blend,
                          ULW_ALPHA);
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK CWndShadow::OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = ShadowMap().find(window);
  if (found == ShadowMap().end()) return DefWindowProcW(window, message, wParam, lParam);
  CWndShadow* self = found->second;
  const WNDPROC previous = self->ownerProc_;
  switch (message) {
    case WM_MOVE:
    case WM_EXITSIZEMOVE:
      if (self->status_ & kVisible) self->Update();
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED) {
        self->Hide();
      } else if (self->status_ & kOwnerVisible) {
        self->Show();
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam) {
        self->status_ |= kOwnerVisible;
        self->Show();
      } else {
        self->status_ &= static_cast<BYTE>(~kOwnerVisible);
        self->Hide();
      }
      break;
    case WM_DWMCOMPOSITIONCHANGED: {
      BOOL enabled = FALSE;
      if (g_dwmIsCompositionEnabled != nullptr) g_dwmIsCompositionEnabled(&enabled);
      if (enabled) {
        self->status_ |= kDisabledByComposition;
        self->Hide();
      } else {
        self->status_ &= static_cast<BYTE>(~kDisabledByComposition);
        if (self->status_ & kOwnerVisible) self->Show();
      }
      break;
    }
    case WM_DESTROY:
      if (self->shadow_ != nullptr) DestroyWindow(self->shadow_);
      self->shadow_ = nullptr;
      break;
    case WM_NCDESTROY:
      ShadowMap().erase(window);
      break;
    default:
      break;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

CWndShadow& SetupWindowShadow() {
  static CWndShadow shadow;
  return shadow;
}
