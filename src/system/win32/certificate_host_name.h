// The name a server certificate must carry for a URL's host.
#pragma once
#include <string>

namespace win32 {

// `host` as libcurl gives it (UTF-8, an IPv6 address without brackets) in
// the form certificates name it: an international name in its ASCII
// (punycode) form, "xn--" labels; an ASCII name or an address as it is.
// False when the name cannot be converted.
bool CertificateHostName(const std::string& host, std::wstring& name);

}  // namespace win32
