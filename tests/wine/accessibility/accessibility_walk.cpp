// Walks a window as a screen reader does, for tests/wine/setup_accessibility_test.sh:
//   orvane_accessibility_walk.exe "WINDOW TITLE" RESULT-FILE
// AccessibleObjectFromWindow on the window's client, then the client and
// each child: one line each, in UTF-8,
//   CHILD<TAB>ROLE<TAB>STATE<TAB>NAME<TAB>VALUE<TAB>LEFT<TAB>TOP<TAB>WIDTH<TAB>HEIGHT
// with ROLE and STATE the numbers the object answers (0 when it answers
// none) and the place accLocation gives, in screen pixels. Exit code 2: no such window; 3: no
// accessible object.
//   orvane_accessibility_walk.exe --listen "WINDOW TITLE" RESULT-FILE SECONDS
// listens to the window's announcements for SECONDS, as a screen reader
// does (an out-of-context event hook), and writes one line per focus or
// value change: "focus<TAB>NAME" or "value<TAB>NAME<TAB>VALUE", the name and
// value asked of the object the event names (AccessibleObjectFromEvent).
//   orvane_accessibility_walk.exe --dpi-changed "WINDOW TITLE" DPI WIDTH HEIGHT
// sends the window WM_DPICHANGED as the system does when it is moved to a
// monitor of that DPI, suggesting WIDTH x HEIGHT at its present top left.
#include <windows.h>
// After windows.h:
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, int length) {
  if (text == nullptr || length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

std::string Take(BSTR text) {
  std::string out = text != nullptr ? Utf8(text, static_cast<int>(SysStringLen(text))) : "";
  SysFreeString(text);
  return out;
}

long Number(IAccessible* object, VARIANT child, bool role) {
  VARIANT answer;
  VariantInit(&answer);
  const HRESULT hr =
      role ? object->get_accRole(child, &answer) : object->get_accState(child, &answer);
  const long value = SUCCEEDED(hr) && answer.vt == VT_I4 ? answer.lVal : 0;
  VariantClear(&answer);
  return value;
}

void Line(FILE* out, IAccessible* object, long id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  BSTR name = nullptr, value = nullptr;
  object->get_accName(child, &name);
  object->get_accValue(child, &value);
  long left = 0, top = 0, width = 0, height = 0;
  object->accLocation(&left, &top, &width, &height, child);
  std::fprintf(out, "%ld\t%ld\t%ld\t%s\t%s\t%ld\t%ld\t%ld\t%ld\n", id, Number(object, child, true),
               Number(object, child, false), Take(name).c_str(), Take(value).c_str(), left, top,
               width, height);
}

HWND g_listened = nullptr;
FILE* g_events = nullptr;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
  if (window != g_listened || (event != EVENT_OBJECT_FOCUS && event != EVENT_OBJECT_VALUECHANGE)) {
    return;
  }
  IAccessible* source = nullptr;
  VARIANT id;
  VariantInit(&id);
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                       static_cast<DWORD>(child), &source, &id)) ||
      source == nullptr) {
    std::fprintf(g_events, "unanswered\t%ld\n", static_cast<long>(child));
    return;
  }
  BSTR name = nullptr, value = nullptr;
  source->get_accName(id, &name);
  if (event == EVENT_OBJECT_FOCUS) {
    std::fprintf(g_events, "focus\t%s\n", Take(name).c_str());
  } else {
    source->get_accValue(id, &value);
    const std::string said = Take(name);
    std::fprintf(g_events, "value\t%s\t%s\n", said.c_str(), Take(value).c_str());
  }
  std::fflush(g_events);
  source->Release();
}

int Listen(const wchar_t* title, const wchar_t* file, int seconds) {
  g_listened = FindWindowW(nullptr, title);
  if (g_listened == nullptr) return 2;
  g_events = _wfopen(file, L"wb");
  if (g_events == nullptr) return 1;
  DWORD process = 0;
  GetWindowThreadProcessId(g_listened, &process);
  CoInitialize(nullptr);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr,
                                       &OnEvent, process, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr) return 3;
  // Ready: the test starts its keys once this line is there.
  std::fprintf(g_events, "listening\n");
  std::fflush(g_events);
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000u, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  UnhookWinEvent(hook);
  std::fclose(g_events);
  CoUninitialize();
  return 0;
}

int SendDpiChanged(const wchar_t* title, int dpi, int width, int height) {
  HWND window = FindWindowW(nullptr, title);
  if (window == nullptr) return 2;
  RECT now{};
  GetWindowRect(window, &now);
  const RECT suggested{now.left, now.top, now.left + width, now.top + height};
  // The message carries a pointer the window reads in its own process (the
  // system makes it there): the rectangle is written into that process.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
  if (target == nullptr) return 3;
  void* remote = VirtualAllocEx(target, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
  int result = 3;
  if (remote != nullptr &&
      WriteProcessMemory(target, remote, &suggested, sizeof suggested, nullptr) != FALSE) {
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    result = 0;
  }
  if (remote != nullptr) VirtualFreeEx(target, remote, 0, MEM_RELEASE);
  CloseHandle(target);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && std::wstring(argv[1]) == L"--listen") {
    return Listen(argv[2], argv[3], _wtoi(argv[4]));
  }
  if (argc >= 6 && std::wstring(argv[1]) == L"--dpi-changed") {
    return SendDpiChanged(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
  }
  if (argc < 3) return 1;
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 2;
  CoInitialize(nullptr);
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr) {
    return 3;
  }
  FILE* out = _wfopen(argv[2], L"wb");
  if (out == nullptr) return 1;
  long count = 0;
  object->get_accChildCount(&count);
  for (long id = 0; id <= count; ++id) Line(out, object, id);
  std::fclose(out);
  object->Release();
  CoUninitialize();
  return 0;
}
