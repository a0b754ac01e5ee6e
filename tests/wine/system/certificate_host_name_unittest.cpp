// The host name the TLS peer check hands Windows' SSL policy: certificates
// name an international host by its punycode form, so the URL's UTF-8 name
// is converted to it, never read in the ANSI code page.
#include "system/win32/certificate_host_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CertificateHostName, InternationalNamesInTheirPunycodeForm) {
  const struct {
    const char* host;
    const wchar_t* name;
  } cases[] = {
      {"mirror.orvane.example", L"mirror.orvane.example"},
      {"b\xC3\xBC"
       "cher.example",
       L"xn--bcher-kva.example"},
      {"\xE4\xBE\x8B\xE3\x81\x88.example", L"xn--r8jz45g.example"},
      {"dl.m\xC3\xBC"
       "nchen.example",
       L"dl.xn--mnchen-3ya.example"},
      {"127.0.0.1", L"127.0.0.1"},
      {"::1", L"::1"},
  };
  for (const auto& c : cases) {
    std::wstring name;
    EXPECT_TRUE(win32::CertificateHostName(c.host, name)) << c.host;
    EXPECT_EQ(name, c.name) << c.host;
  }
  std::wstring name;
  EXPECT_FALSE(win32::CertificateHostName("", name));
  EXPECT_FALSE(win32::CertificateHostName("bad\xC3.example", name));  // not UTF-8
}

}  // namespace
