// The current user's proxy as WinHTTP sees it: automatic configuration
// first (auto-detection through WPAD, looked for once per run, then the
// auto-config URL; the script's answer asked per URL), then the named proxy
// or per-scheme list with its bypass list, then, where the user has none,
// the machine-wide WinHTTP proxy. WinHTTP is loaded from the system folder.
#include <windows.h>
// After windows.h:
#include <winhttp.h>

#include <memory>
#include <mutex>
#include <string>

#include "system/proxy_discovery.h"
#include "system/text_convert.h"
#include "system/win32/win32_handles.h"

namespace {

// Bounds of the auto-config script's download (milliseconds): a script
// server that does not answer must not hold the run.
constexpr int kScriptTimeoutMs = 5000;

using GetIeConfigFn = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using GetDefaultFn = BOOL(WINAPI*)(WINHTTP_PROXY_INFO*);
using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using CloseFn = BOOL(WINAPI*)(HINTERNET);
using SetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using GetProxyForUrlFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*,
                                       WINHTTP_PROXY_INFO*);
using DetectFn = BOOL(WINAPI*)(DWORD, LPWSTR*);

struct WinHttpApi {
  win32::LibraryHandle library;
  GetIeConfigFn getIeConfig = nullptr;
  GetDefaultFn getDefault = nullptr;
  OpenFn open = nullptr;
  CloseFn close = nullptr;
  SetTimeoutsFn setTimeouts = nullptr;
  GetProxyForUrlFn getProxyForUrl = nullptr;
  DetectFn detect = nullptr;
};

// Loaded once for the process from the system folder, never by the search
// path (the setup's own folder may hold anything).
const WinHttpApi* Api() {
  static WinHttpApi api;
  static bool loaded = [] {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring path = std::wstring(folder) + L"\\winhttp.dll";
    api.library.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    HMODULE module = api.library.get();
    if (module == nullptr) return false;
    api.getIeConfig =
        win32::ProcAddress<GetIeConfigFn>(module, "WinHttpGetIEProxyConfigForCurrentUser");
    api.getDefault =
        win32::ProcAddress<GetDefaultFn>(module, "WinHttpGetDefaultProxyConfiguration");
    api.open = win32::ProcAddress<OpenFn>(module, "WinHttpOpen");
    api.close = win32::ProcAddress<CloseFn>(module, "WinHttpCloseHandle");
    api.setTimeouts = win32::ProcAddress<SetTimeoutsFn>(module, "WinHttpSetTimeouts");
    api.getProxyForUrl = win32::ProcAddress<GetProxyForUrlFn>(module, "WinHttpGetProxyForUrl");
    api.detect = win32::ProcAddress<DetectFn>(module, "WinHttpDetectAutoProxyConfigUrl");
    return api.getIeConfig != nullptr && api.getDefault != nullptr && api.open != nullptr &&
           api.close != nullptr && api.setTimeouts != nullptr && api.getProxyForUrl != nullptr &&
           api.detect != nullptr;
  }();
  return loaded ? &api : nullptr;
}

// A text WinHTTP allocated for the caller.
struct GlobalFreer {
  void operator()(wchar_t* text) const { GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

std::string Narrow(const GlobalText& text) {
  return text ? WideToAnsi(std::wstring(text.get())) : std::string();
}

class Session {
 public:
  explicit Session(const WinHttpApi& api)
      : api_(api),
        handle_(api.open(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0)) {
    if (handle_ != nullptr)
      api_.setTimeouts(handle_, kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs,
                       kScriptTimeoutMs);
  }
  ~Session() {
    if (handle_ != nullptr) api_.close(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  const WinHttpApi& api_;
  HINTERNET handle_;
};

// The script auto-detection finds (DHCP, then DNS), looked for once per
// process: a network without one answers the same every time, and each
// look costs name look-ups.
std::wstring DetectedScriptUrl(const WinHttpApi& api) {
  static std::once_flag once;
  static std::wstring detected;
  std::call_once(once, [&api] {
    LPWSTR found = nullptr;
    if (api.detect(WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A, &found) &&
        found != nullptr) {
      detected = found;
    }
    GlobalFree(found);
  });
  return detected;
}

// The automatic configuration's answer for `url`; false when there is no
// script or it gave none.
bool AskScript(const WinHttpApi& api, const std::string& url, const UrlTarget& target,
               bool autoDetect, const GlobalText& configUrl, ProxyLookup& lookup,
               std::string& problem) {
  std::wstring script = autoDetect ? DetectedScriptUrl(api) : std::wstring();
  const bool detected = !script.empty();
  if (!detected && configUrl) script = configUrl.get();
  if (script.empty()) {
    if (autoDetect) problem = "auto-detection found no script";
    return false;
  }
  const std::string scriptName = WideToAnsi(script);
  Session session(api);
  if (session.get() == nullptr) {
    problem = "no WinHTTP session";
    return false;
  }
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
  options.lpszAutoConfigUrl = script.c_str();
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info = {};
  const std::wstring wideUrl = AnsiToWide(url);
  if (!api.getProxyForUrl(session.get(), wideUrl.c_str(), &options, &info)) {
    problem = "the script " + scriptName + " gave no answer (error " +
              std::to_string(GetLastError()) + ")";
    return false;
  }
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  lookup.source = (detected ? "WPAD script " : "auto-config script ") + scriptName;
  lookup.configured = true;
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && proxy &&
      !BypassListMatches(Narrow(bypass), target)) {
    lookup.routes = ParseProxyList(Narrow(proxy), target.scheme);
  }
  return true;
}

// A named proxy list with its bypass list.
void UseNamedProxy(const std::string& list, const std::string& bypass, const UrlTarget& target,
                   ProxyLookup& lookup) {
  if (BypassListMatches(bypass, target)) {
    lookup.source += ", bypass list";
    return;
  }
  lookup.routes = ParseProxyList(list, target.scheme);
}

}  // namespace

ProxyLookup DiscoverSystemProxy(const std::string& url) {
  ProxyLookup lookup;
  lookup.source = "no proxy set";
  UrlTarget target;
  if (!SplitUrlTarget(url, target)) return lookup;
  const WinHttpApi* api = Api();
  if (api == nullptr) {
    lookup.source = "WinHTTP could not be loaded";
    lookup.configured = true;
    return lookup;
  }

  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user = {};
  const bool haveUser = api->getIeConfig(&user) != FALSE;
  const GlobalText configUrl(user.lpszAutoConfigUrl);
  const GlobalText userProxy(user.lpszProxy);
  const GlobalText userBypass(user.lpszProxyBypass);
  std::string problem;
  if (haveUser && (user.fAutoDetect || configUrl)) {
    if (AskScript(*api, url, target, user.fAutoDetect != FALSE, configUrl, lookup, problem))
      return lookup;
  }
  const std::string note = problem.empty() ? std::string() : "; " + problem;
  if (haveUser && userProxy && *userProxy.get() != L'\0') {
    lookup.source = "the user's settings" + note;
    lookup.configured = true;
    UseNamedProxy(Narrow(userProxy), Narrow(userBypass), target, lookup);
    return lookup;
  }

  WINHTTP_PROXY_INFO machine = {};
  if (api->getDefault(&machine)) {
    const GlobalText proxy(machine.lpszProxy);
    const GlobalText bypass(machine.lpszProxyBypass);
    if (machine.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && proxy) {
      lookup.source = "the machine's WinHTTP proxy" + note;
      lookup.configured = true;
      UseNamedProxy(Narrow(proxy), Narrow(bypass), target, lookup);
      return lookup;
    }
  }
  lookup.source += note;
  // A script the user set that gave no answer is worth a line.
  lookup.configured = static_cast<bool>(configUrl);
  return lookup;
}
