// The operating-system calls beneath the process and privilege operations
// that are not part of their public headers. system/win32/ implements them
// with the Windows calls, system/host/ with the machine-root stand-in. Not
// for use outside src/system.
#pragma once
#include <cstdint>
#include <string>

class UserToken;

namespace platform {

// CreateProcessWithTokenW (looked up in ADVAPI32.dll once per process) with
// LOGON_WITH_PROFILE, `program` as application name, `parameters` as command
// line, NORMAL_PRIORITY_CLASS, no environment block, `folder` (empty: none).
// False when the function is missing or the call fails.
bool StartWithToken(const UserToken& token, const std::wstring& program,
                    const std::wstring& parameters, const std::wstring& folder);

// Opens the web page `url` in the browser of the token's user: the shell's
// URL handler (rundll32 url.dll,FileProtocolHandler from System32) started
// with StartWithToken. False when it could not be started.
bool OpenUrlWithToken(const UserToken& token, const std::wstring& url, int showCommand);

// Closes a token handle.
void CloseTokenHandle(intptr_t token);

}  // namespace platform
