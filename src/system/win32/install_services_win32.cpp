// The installation's system calls on Windows.
#include <windows.h>

#include "system/install_services.h"

bool GetTempFolderPath(std::wstring& path) {
  wchar_t buffer[MAX_PATH + 1];
  // The result counts characters without the terminator, or gives the size needed when the buffer
  // is too short, so anything above MAX_PATH means the path did not fit.
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return false;
  path.assign(buffer, length);
  return true;
}

bool MoveFileCopyAllowed(const std::wstring& from, const std::wstring& to, uint32_t& error) {
  // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes the move fail; `error` is set only on
  // failure.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED)) return true;
  error = GetLastError();
  return false;
}

std::wstring OemToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  // Text in the OEM code page; empty or unconvertible input gives an empty string.
  const int needed = MultiByteToWideChar(CP_OEMCP, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), length, &wide[0], needed);
  return wide;
}

void WriteDebuggerText(const std::string& text) { OutputDebugStringA(text.c_str()); }
