/*
 * Draws a drop shadow for a top-level window as a separate layered, click-through popup owned by
 * that window. Initialize stores UpdateLayeredWindow and DwmIsCompositionEnabled in globals and
 * registers the popup class, and it must run before Create, which does nothing without the first
 * of these. Create subclasses the owner's window procedure. OwnerProc then finds the CWndShadow
 * through a process-wide map keyed by the owner's handle, moves, redraws, shows or hides the
 * popup, and passes every message on to the previous procedure. The status_ bits record whether
 * the shadow shows, whether its owner shows, and whether composition has turned it off.
 */
#include "ui/win32/wnd_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "system/win32/system_library.h"
#include "system/win32/win32_handles.h"
#include "ui/shadow_picture.h"
#include "ui/win32/gdi_canvas.h"
#include "ui/win32/gdi_handles.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                            BLENDFUNCTION*, DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

UpdateLayeredWindowFn g_updateLayeredWindow = nullptr;
DwmIsCompositionEnabledFn g_dwmIsCompositionEnabled = nullptr;
HINSTANCE g_instance = nullptr;
constexpr wchar_t kShadowClass[] = L"QuillShadowWnd";

// A function-local static, so the map exists before any window procedure first uses it. Create
// adds entries and WM_NCDESTROY removes them.
std::map<HWND, CWndShadow*>& ShadowMap() {
  static std::map<HWND, CWndShadow*> map;
  return map;
}

// The rectangles of a window's region in window coordinates; empty when the
// window has none (the whole window is then the outline).
std::vector<SkinRect> RegionOutline(HWND window) {
  std::vector<SkinRect> out;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region == nullptr) return out;
  if (GetWindowRgn(window, region) != ERROR) {
    // The first call, with no buffer, returns the byte count needed. The second call fills the
    // buffer and must return that same count.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (size > 0 && GetRegionData(region, size, data) == size) {
      // nCount rectangles follow the header inside Buffer.
      const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
      for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        out.push_back(SkinRect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
      }
    }
  }
  DeleteObject(region);
  return out;
}

}  // namespace

bool CWndShadow::Initialize(HINSTANCE instance) {
  g_instance = instance;
  HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
  if (user32 != nullptr) {
    g_updateLayeredWindow =
        win32::ProcAddress<UpdateLayeredWindowFn>(user32, "UpdateLayeredWindow");
  }
  // Without UpdateLayeredWindow no shadow can be drawn, so the class stays unregistered and Create
  // returns at once.
  if (g_updateLayeredWindow == nullptr) return false;
  // The library stays loaded for the process: the shadow asks it on every
  // composition change.
  HMODULE dwm = win32::LoadSystemLibrary(L"dwmapi.dll");
  if (dwm != nullptr) {
    // A missing export leaves this pointer null, and OwnerProc then reads composition as off.
    g_dwmIsCompositionEnabled =
        win32::ProcAddress<DwmIsCompositionEnabledFn>(dwm, "DwmIsCompositionEnabled");
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // The popup handles nothing itself, because UpdateLayeredWindow supplies its picture.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kShadowClass;
  RegisterClassExW(&wc);
  return true;
}

void CWndShadow::Create(HWND owner, bool showNow) {
  if (created_ || g_updateLayeredWindow == nullptr || owner == nullptr) return;
  // Set before the window is made, so a second call returns even if creation failed.
  created_ = true;
  owner_ = owner;
  shadow_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUP, 0,
                            0, 0, 0, owner, nullptr, g_instance, nullptr);
  status_ = kEnabled | (showNow ? kOwnerVisible : 0);
  // The entry is added before subclassing, so OwnerProc finds this object from the very first
  // message.
  ShadowMap()[owner] = this;
  if (showNow) Show();
  // SetWindowLongPtrW returns the old procedure, and OwnerProc forwards each message to it.
  ownerProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::OwnerProc)));
}

void CWndShadow::Show() {
  // While kDisabledByComposition is set, Show neither draws nor shows the popup.
  if (shadow_ == nullptr || (status_ & kDisabledByComposition)) return;
  status_ |= kVisible;
  // The picture is drawn before the window appears.
  Update();
  ShowWindow(shadow_, SW_SHOWNOACTIVATE);
}

void CWndShadow::Reposition() {
  RECT ownerRect{};
  GetWindowRect(owner_, &ownerRect);
  // Only the position changes. The size stays as the last Update left it, which is right while the
  // owner's size is unchanged.
  const SkinRect place = ShadowWindowRect(FromRect(ownerRect), Params());
  SetWindowPos(shadow_, nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWndShadow::Hide() {
  if (shadow_ == nullptr) return;
  status_ &= static_cast<BYTE>(~kVisible);
  ShowWindow(shadow_, SW_HIDE);
}

ShadowParams CWndShadow::Params() const {
  ShadowParams p;
  p.darkness = darkness_;
  p.sharpness = sharpness_;
  p.size = size_;
  p.xOffset = xOffset_;
  p.yOffset = yOffset_;
  p.color = color_;
  return p;
}

void CWndShadow::Update() {
  // Cleared first, so one pending grow leads to one redraw.
  updatePending_ = false;
  RECT ownerRect{};
  GetWindowRect(owner_, &ownerRect);
  const ShadowParams params = Params();
  const int ownerWidth = ownerRect.right - ownerRect.left;
  const int ownerHeight = ownerRect.bottom - ownerRect.top;
  const std::vector<uint32_t> picture =
      RenderShadow(ownerWidth, ownerHeight, RegionOutline(owner_), params);
  // An empty picture leaves the window as it was.
  if (picture.empty()) return;
  const SkinRect place = ShadowWindowRect(FromRect(ownerRect), params);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = place.Width();
  // A negative height makes the DIB top-down, so the picture's first row becomes the top row.
  info.bmiHeader.biHeight = -place.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  gdi::WindowDc screen(nullptr);
  gdi::MemoryDc memory(CreateCompatibleDC(screen.get()));
  gdi::Bitmap bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return;
  // The picture must hold place.Width() × place.Height() pixels. With AC_SRC_ALPHA, each pixel's
  // own alpha decides its coverage.
  std::copy(picture.begin(), picture.end(), static_cast<uint32_t*>(bits));
  gdi::Selection select(memory.get(), bitmap.get());
  POINT position{place.left, place.top};
  SIZE extent{place.Width(), place.Height()};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  g_updateLayeredWindow(shadow_, screen.get(), &position, &extent, memory.get(), &origin, 0, &blend,
                        ULW_ALPHA);
}

LRESULT CALLBACK CWndShadow::OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = ShadowMap().find(window);
  if (found == ShadowMap().end()) return DefWindowProcW(window, message, wParam, lParam);
  CWndShadow* self = found->second;
  const WNDPROC previous = self->ownerProc_;
  switch (message) {
    case WM_MOVE:
      // A move only shifts the popup, because the picture depends on size and region, not on
      // position.
      if (self->status_ & kVisible) self->Reposition();
      break;
    case WM_EXITSIZEMOVE:
      // The end of a drag or resize redraws the picture once.
      if (self->status_ & kVisible) self->Update();
      break;
    case WM_SIZE: {
      // The shadow is hidden while the owner is minimised or maximised. A later restore sends
      // another WM_SIZE, and that shows it again if the owner is visible.
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED) {
        self->Hide();
      } else if (self->status_ & kOwnerVisible) {
        const LPARAM last = self->lastSize_;
        // Growth means no side shrank and the size changed. From 800×600 to 820×600 counts as
        // growth and defers the redraw to WM_PAINT; from 820×600 to 800×640 does not, and Show
        // redraws at once. The first WM_SIZE, with lastSize_ 0, never counts as growth.
        const bool grew = last != 0 && LOWORD(lParam) >= LOWORD(last) &&
                          HIWORD(lParam) >= HIWORD(last) && lParam != last;
        if (grew && (self->status_ & kVisible)) {
          // The owner paints its new area first; the shadow follows then.
          self->updatePending_ = true;
        } else {
          self->Show();
        }
      }
      self->lastSize_ = lParam;
      break;
    }
    case WM_PAINT:
      if (self->updatePending_ && (self->status_ & kVisible)) self->Update();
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
      // With composition on, the bit keeps the popup hidden. Turning composition off shows it
      // again if the owner is visible.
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
      // The popup is destroyed along with its owner, and the null handle stops Show and Hide from
      // acting on it afterwards.
      if (self->shadow_ != nullptr) DestroyWindow(self->shadow_);
      self->shadow_ = nullptr;
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the owner's last message. Once the entry is gone, OwnerProc sends further
      // messages for this handle straight to DefWindowProcW.
      ShadowMap().erase(window);
      break;
    default:
      break;
  }
  // Each message reaches the previous procedure after the shadow has handled it.
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

CWndShadow& SetupWindowShadow() {
  // One instance per process, made on first use.
  static CWndShadow shadow;
  return shadow;
}
