// Privileges on the host: the stand-in machine says whether the setup runs as
// an administrator and whether a desktop user (a taskbar) is there.
#include <unistd.h>

#include "system/host/host_start.h"
#include "system/host/machine_root.h"
#include "system/platform_processes.h"
#include "system/privileges.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

namespace {

bool MachineFlag(const char* key, bool defaultValue) {
  std::string text;
  if (!MachineSetting(key, text)) return defaultValue;
  return text != "0";
}

}  // namespace

bool IsUserAdmin() { return MachineFlag("user_admin", true); }

UserToken GetShellUserToken() {
  if (!MachineFlag("shell_tray", true)) return UserToken();
  // The stand-in's token names the desktop user by user id; 0 means none.
  return UserToken(static_cast<intptr_t>(getuid()) + 1);
}

namespace platform {

bool StartWithToken(const UserToken& token, const std::wstring& program,
                    const std::wstring& parameters, const std::wstring& folder) {
  if (!token.IsValid()) return false;
  ProcessHandle started;  // closed at once, as the handles of the new process are
  return ShellStartSucceeded(
      host::StartAndRecord(ShellRecord{"CreateProcessWithTokenW", "", WideToAnsi(program),
                                       WideToAnsi(parameters), WideToAnsi(folder), kShowNormal},
                           &started));
}

// Recorded as the start of the token's browser: the page itself is the file.
bool OpenUrlWithToken(const UserToken& token, const std::wstring& url, int showCommand) {
  if (!token.IsValid()) return false;
  ProcessHandle started;
  return ShellStartSucceeded(
      host::StartAndRecord(ShellRecord{"CreateProcessWithTokenW", "open", WideToAnsi(url),
                                       std::string(), std::string(), showCommand},
                           &started));
}

void CloseTokenHandle(intptr_t /*token*/) {}

}  // namespace platform
