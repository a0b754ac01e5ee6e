// The few system calls of the package installation beyond the folder and
// file helpers: the TEMP folder, a move that may copy across volumes, OEM
// text back to wide, and the debugger's output.
#pragma once
#include <cstdint>
#include <string>

// The TEMP folder (GetTempPathW), ending with a separator. On the host:
// env TEMP of the machine, else "<machine root>/Temp", made when missing.
bool GetTempFolderPath(std::wstring& path);

// MoveFileExW with MOVEFILE_COPY_ALLOWED; on failure `error` is the system's
// error code (errno on the host).
bool MoveFileCopyAllowed(const std::wstring& from, const std::wstring& to, uint32_t& error);

// Narrow text of the OEM code page (UTF-8 on the host) as UTF-16.
std::wstring OemToWide(const std::string& text);

// OutputDebugStringA; the host has no debugger listening and drops the text.
void WriteDebuggerText(const std::string& text);
