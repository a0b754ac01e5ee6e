// The shell's "open" and the elevated "runas" start, and the handle of a
// started process.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include "system/shell_execute.h"

namespace {

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

HANDLE AsHandle(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

intptr_t ShellExecuteOpen(const std::wstring& file, const std::wstring& parameters,
                          const std::wstring& folder, int showCommand) {
  return reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, L"open", file.c_str(),
                                                  OrNull(parameters), OrNull(folder), showCommand));
}

intptr_t StartElevated(const std::wstring& file, const std::wstring& parameters, int showCommand,
                       ProcessHandle& process) {
  process.Close();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error box from the shell: the start is hidden and unattended, and its
  // failure goes back to the caller, which reports it. A box here would hold
  // the installation until someone clicks it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = OrNull(parameters);
  info.lpDirectory = nullptr;
  info.nShow = showCommand;
  const BOOL started = ShellExecuteExW(&info);
  if (info.hProcess != nullptr) process.Reset(reinterpret_cast<intptr_t>(info.hProcess));
  const intptr_t instance = reinterpret_cast<intptr_t>(info.hInstApp);
  // A failed call leaves an SE_ERR_* value (32 or less) or nothing useful.
  if (!started) return ShellStartSucceeded(instance) ? 0 : instance;
  return instance;
}

bool ProcessHandle::GetExitCode(uint32_t& exitCode) {
  if (native_ == 0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(AsHandle(native_), &code)) return false;
  exitCode = code;
  return true;
}

bool ProcessHandle::Terminate(uint32_t exitCode) {
  return native_ != 0 && TerminateProcess(AsHandle(native_), exitCode) != FALSE;
}

void ProcessHandle::Close() {
  if (native_ != 0) CloseHandle(AsHandle(native_));
  native_ = 0;
  reaped_ = false;
}
