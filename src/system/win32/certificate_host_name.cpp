/*
 * Turns a UTF-8 host into the wide name a certificate is compared with, giving non-ASCII names
 * their ASCII IDN form.
 */
#include "system/win32/certificate_host_name.h"

#include <windows.h>

#include <vector>

namespace win32 {

bool CertificateHostName(const std::string& host, std::wstring& name) {
  name.clear();
  if (host.empty()) return false;
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here, leaving `name` empty and answering
  // false.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(),
                                        static_cast<int>(host.size()), nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(), static_cast<int>(host.size()),
                      &wide[0], units);
  bool ascii = true;
  for (const wchar_t c : wide) ascii = ascii && c < 0x80;
  // Addresses and ASCII names are compared as they are.
  if (ascii) {
    name = wide;
    return true;
  }
  // The first call asks the length. The second must fill exactly that many units, or the
  // conversion counts as failed.
  const int length = IdnToAscii(0, wide.c_str(), units, nullptr, 0);
  if (length <= 0) return false;
  std::vector<wchar_t> converted(static_cast<size_t>(length));
  if (IdnToAscii(0, wide.c_str(), units, converted.data(), length) != length) return false;
  name.assign(converted.data(), converted.size());
  return true;
}

}  // namespace win32
