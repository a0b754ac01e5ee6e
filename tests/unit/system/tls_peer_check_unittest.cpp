// The peer check's rules that hold on every platform: which schemes it
// checks, passes or refuses, and what a transfer may still do when the check
// could not be installed.
#include "system/tls_peer_check.h"

#include <gtest/gtest.h>

#include "system/curl_handle.h"
#include "system/curl_tls.h"

namespace {

TEST(TlsPeerCheck, UnknownSchemesAreRefusedNotPassed) {
  const struct {
    const char* scheme;
    PeerCheckKind kind;
  } cases[] = {
      {"http", PeerCheckKind::kNone},
      {"HTTP", PeerCheckKind::kNone},  // libcurl's own spelling
      {"https", PeerCheckKind::kCheckCertificate},
      {"HTTPS", PeerCheckKind::kCheckCertificate},
      {"HttpS", PeerCheckKind::kCheckCertificate},
      {nullptr, PeerCheckKind::kRefuse},  // libcurl could not say
      {"", PeerCheckKind::kRefuse},
      {"ftps", PeerCheckKind::kRefuse},
      {"wss", PeerCheckKind::kRefuse},
      {"httpss", PeerCheckKind::kRefuse},
      {"http ", PeerCheckKind::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeerCheckForScheme(c.scheme), c.kind) << (c.scheme ? c.scheme : "(null)");
  }
}

CURLcode FailingInstaller(CURL*) { return CURLE_UNKNOWN_OPTION; }

// The result of one transfer to a closed loopback port, with TLS options
// applied as every transfer gets them.
CURLcode Transfer(const char* url, CURLcode& applied) {
  EnsureCurlGlobalInit();
  const CurlEasy curl(curl_easy_init());
  applied = ApplyTlsOptions(curl.get());
  curl_easy_setopt(curl.get(), CURLOPT_URL, url);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
  return curl_easy_perform(curl.get());
}

// Where the check cannot be installed, https is refused before any
// connection, even by a caller that ignores the answer; plain HTTP goes on.
TEST(TlsPeerCheck, AFailedInstallationLeavesPlainHttpOnly) {
  SetTlsCaFileForTesting("");  // the system's roots: the check is installed
  CURLcode applied = CURLE_OK;
  SetPeerCheckInstallerForTesting(&FailingInstaller);
  EXPECT_EQ(Transfer("https://127.0.0.1:1/", applied), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(applied, CURLE_UNKNOWN_OPTION);
  EXPECT_EQ(Transfer("http://127.0.0.1:1/", applied), CURLE_COULDNT_CONNECT);
  SetPeerCheckInstallerForTesting(nullptr);
  EXPECT_EQ(Transfer("https://127.0.0.1:1/", applied), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(applied, CURLE_OK);
}

}  // namespace
