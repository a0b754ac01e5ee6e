// The administrators-group test, the desktop user's token and starting a
// program with it.
#include <windows.h>

#include <mutex>
#include <vector>

#include "system/platform_processes.h"
#include "system/privileges.h"
#include "system/win32/kernel_handle.h"
#include "system/win32/system_library.h"
#include "system/win32/win32_handles.h"

namespace {

using CreateProcessWithTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID,
                                               LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);

// Deleter for the SID that AllocateAndInitializeSid hands back, which must go to FreeSid.
struct SidFreer {
  void operator()(PSID sid) const { FreeSid(sid); }
};

// ADVAPI32.dll, loaded by the first start and kept for the process.
CreateProcessWithTokenFn CreateProcessWithTokenFunction() {
  // Looked up once and thread-safely; a failed look-up stays null for the rest of the process and
  // is not tried again.
  static std::once_flag once;
  static CreateProcessWithTokenFn function = nullptr;
  std::call_once(once, [] {
    const HMODULE advapi = win32::LoadSystemLibrary(L"ADVAPI32.dll");
    if (advapi != nullptr) {
      function = win32::ProcAddress<CreateProcessWithTokenFn>(advapi, "CreateProcessWithTokenW");
    }
  });
  return function;
}

// Tokens travel through UserToken as intptr_t; this turns the number back into the handle.
HANDLE AsHandle(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// CreateProcessWithTokenW as StartWithToken describes it; a `showCommand`
// of -1 leaves the window's first show to the program.
bool StartWithTokenShown(const UserToken& token, const std::wstring& program,
                         const std::wstring& parameters, const std::wstring& folder,
                         int showCommand) {
  const CreateProcessWithTokenFn create = CreateProcessWithTokenFunction();
  if (create == nullptr || !token.IsValid()) return false;
  // The call may write into the command line, so it gets a copy of its own.
  std::vector<wchar_t> commandLine(parameters.begin(), parameters.end());
  // The vector holds no terminator of its own, so one is added.
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (showCommand >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
  }
  PROCESS_INFORMATION started{};
  // The user's profile is loaded for the new process; an empty folder gives it the caller's
  // current folder.
  const BOOL done = create(AsHandle(token.Native()), LOGON_WITH_PROFILE, program.c_str(),
                           commandLine.data(), NORMAL_PRIORITY_CLASS, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  if (done) {
    // The new process runs on by itself, and its thread and process handles are not needed here,
    // so they are closed at once.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  return done != FALSE;
}

}  // namespace

bool IsUserAdmin() {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID raw = nullptr;
  // The SID of the built-in Administrators group, made of two sub-authorities.
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &raw)) {
    return false;
  }
  const std::unique_ptr<void, SidFreer> administrators(raw);
  BOOL member = FALSE;
  // A null token means the caller's own token; true only when the call succeeds and reports
  // membership, so a deny-only group entry, as in a limited token, counts as no.
  return CheckTokenMembership(nullptr, administrators.get(), &member) && member;
}

UserToken GetShellUserToken() {
  // The taskbar window belongs to the shell of the logged-on desktop user; with no shell running
  // there is no token.
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (tray == nullptr) return UserToken();
  DWORD processId = 0;
  GetWindowThreadProcessId(tray, &processId);
  if (processId == 0) return UserToken();
  // Each handle opened on the way is closed by its holder on every return.
  const win32::KernelHandle shell(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!shell) return UserToken();
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(shell.get(), TOKEN_DUPLICATE, &rawToken)) return UserToken();
  const win32::KernelHandle shellToken(rawToken);
  HANDLE duplicate = nullptr;
  // Process creation needs a primary token; the duplicate gets full access so the start call can
  // use it.
  if (!DuplicateTokenEx(shellToken.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                        TokenPrimary, &duplicate)) {
    return UserToken();
  }
  // The duplicate's handle is handed over to UserToken as a number; nothing here closes it.
  return UserToken(reinterpret_cast<intptr_t>(duplicate));
}

namespace platform {

bool StartWithToken(const UserToken& token, const std::wstring& program,
                    const std::wstring& parameters, const std::wstring& folder) {
  return StartWithTokenShown(token, program, parameters, folder, -1);
}

bool OpenUrlWithToken(const UserToken& token, const std::wstring& url, int showCommand) {
  wchar_t system[MAX_PATH];
  // rundll32 is taken from the system folder by full path; a folder path that would not fit is
  // refused.
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring rundll32 = std::wstring(system, length) + L"\\rundll32.exe";
  // The handler takes the rest of its command line as the address.
  return StartWithTokenShown(token, rundll32,
                             L"\"" + rundll32 + L"\" url.dll,FileProtocolHandler " + url,
                             std::wstring(), showCommand);
}

// Closes a token handle given as its number, such as the one GetShellUserToken hands out.
void CloseTokenHandle(intptr_t token) { CloseHandle(AsHandle(token)); }

}  // namespace platform
