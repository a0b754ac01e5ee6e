// Privileges of the running setup and starting a program as the ordinary
// desktop user, so that it does not inherit the setup's administrator rights.
//
// On the host the stand-in machine answers from "<root>/machine.ini":
//   user_admin=0     the setup does not run as an administrator (default 1)
//   shell_tray=0     no taskbar window, so no desktop user's token (default 1)
#pragma once
#include <cstdint>
#include <string>

// A primary access token; closed when the holder goes.
class UserToken {
 public:
  UserToken() = default;
  explicit UserToken(intptr_t native) : native_(native) {}
  ~UserToken();
  UserToken(UserToken&& other) noexcept;
  UserToken& operator=(UserToken&& other) noexcept;
  UserToken(const UserToken&) = delete;
  UserToken& operator=(const UserToken&) = delete;

  bool IsValid() const { return native_ != 0; }
  intptr_t Native() const { return native_; }
  void Close();

 private:
  intptr_t native_ = 0;
};

// True when the calling thread's token belongs to the administrators group.
bool IsUserAdmin();

// A primary token of the user who owns the taskbar ("Shell_TrayWnd"), or an
// invalid token when there is none.
UserToken GetShellUserToken();

// Starts `program` with `parameters` as the desktop user. Before Vista or
// without administrator rights this is a plain "open" (ShellExecuteOpen);
// otherwise CreateProcessWithTokenW with the desktop user's token. An empty
// `folder` is none. True when the program was started.
bool RunAsShellUser(const std::wstring& program, const std::wstring& parameters,
                    const std::wstring& folder, int showCommand);

// What OpenUrlAsShellUser answers: ShellExecuteW's kind of value, above 32
// when the page's opener was started.
struct UrlOpenResult {
  intptr_t shellResult = 0;
  // The setup runs elevated and no desktop user was found: nothing was
  // opened (never the elevated setup's own browser).
  bool noDesktopUser = false;
};
// ShellExecuteW's answer for a page opened as the desktop user.
constexpr intptr_t kUrlOpenedAsShellUser = 42;
// The answer when no page was opened for want of a desktop user, or the
// opener could not be started as that user (SE_ERR_ACCESSDENIED).
constexpr intptr_t kUrlNotOpenedAsShellUser = 5;

// Opens the web page `url` as the desktop user, the way RunAsShellUser starts
// a program: before Vista or without administrator rights a plain "open"
// (ShellExecuteOpen, its answer as is); otherwise the shell's URL handler with
// the desktop user's token, so that neither the browser nor the handler the
// user's registry names runs with the setup's rights.
UrlOpenResult OpenUrlAsShellUser(const std::wstring& url, int showCommand);
