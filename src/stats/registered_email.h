// The e-mail address that the installed product registered: the value "Key"
// of HKEY_LOCAL_MACHINE\Software\<brand>\RegInfo\Username, read from the
// process's own registry view and then from the 64-bit view. The key is only
// read, never created.
#pragma once
#include <string>

// Longest value read, with its terminating NUL; a longer one counts as none.
constexpr size_t kRegisteredEmailBufferBytes = 780;

// "Software\\" + brand + "\\RegInfo\\Username".
std::string RegisteredEmailKeyPath(const std::string& brandName);

// The address registered under `brandName` (the product configuration's
// brand), or the empty text when there is none.
std::string GetRegisteredEmail(const std::string& brandName);
