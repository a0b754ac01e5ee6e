/*
 * Sets the process's DPI awareness by trying the newest call first and falling back to older ones,
 * and reads a window's DPI. Each call is looked up by name at run time, so a missing export leads
 * to a fallback instead of a failure when the program loads.
 */
#include "ui/win32/window_dpi.h"

#include "system/win32/system_library.h"

namespace {

// Returns null when either the library or the export is missing. The cast through a plain function
// pointer turns the untyped address into the typed pointer the caller asks for.
template <typename Function>
Function Lookup(const wchar_t* library, const char* name) {
  const HMODULE module = win32::LoadSystemLibrary(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void DeclareDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  using SetAwareFn = BOOL(WINAPI*)();
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 (Windows 10 1703).
  const auto kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
  if (auto setContext = Lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    setContext(kPerMonitorV2);
    // Returns after the first call that is found, whatever it answered, so an older fallback never
    // runs after it.
    return;
  }
  // PROCESS_PER_MONITOR_DPI_AWARE (Windows 8.1).
  if (auto setAwareness = Lookup<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    setAwareness(2);
    return;
  }
  if (auto setAware = Lookup<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) setAware();
}

int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // The static makes the lookup run once per process.
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    // A zero answer falls through to the screen's DPI.
    if (dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // A non-positive device answer also becomes 96.
  return dpi > 0 ? dpi : 96;
}
