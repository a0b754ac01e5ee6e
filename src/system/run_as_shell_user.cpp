// Starting a program, or opening a web page, as the desktop user rather than
// as the elevated setup.
#include "system/platform_processes.h"
#include "system/privileges.h"
#include "system/shell_execute.h"
#include "system/windows_version.h"

bool RunAsShellUser(const std::wstring& program, const std::wstring& parameters,
                    const std::wstring& folder, int showCommand) {
  if (!IsVistaOrLater() || !IsUserAdmin()) {
    // Nothing to shed: the program gets the rights the setup has.
    return ShellStartSucceeded(ShellExecuteOpen(program, parameters, folder, showCommand));
  }
  const UserToken token = GetShellUserToken();
  if (!token.IsValid()) return false;
  return platform::StartWithToken(token, program, parameters, folder);
}

UrlOpenResult OpenUrlAsShellUser(const std::wstring& url, int showCommand) {
  UrlOpenResult result;
  if (!IsVistaOrLater() || !IsUserAdmin()) {
    result.shellResult = ShellExecuteOpen(url, std::wstring(), std::wstring(), showCommand);
    return result;
  }
  const UserToken token = GetShellUserToken();
  if (!token.IsValid()) {
    result.noDesktopUser = true;
    result.shellResult = kUrlNotOpenedAsShellUser;
    return result;
  }
  result.shellResult = platform::OpenUrlWithToken(token, url, showCommand)
                           ? kUrlOpenedAsShellUser
                           : kUrlNotOpenedAsShellUser;
  return result;
}
