// The setup's own check of an https server's certificate, made before each
// request is sent, where the TLS library cannot be relied on to make it.
// Schannel checks the certificate itself only where Windows implements its
// automatic validation; Wine's Schannel accepts any certificate. So under
// Schannel the check below runs on every https transfer: the chain must end
// at one of the system's trusted roots, be valid now, be meant for server
// authentication and name the URL's host; revocation is checked on a
// best-effort basis from the system's cache (a certificate known to be
// revoked is refused, an unknown status is not; no revocation source is
// fetched, so the check costs no network time). A refused certificate ends the
// transfer (CURLE_ABORTED_BY_CALLBACK) and the log says why. With OpenSSL,
// libcurl verifies the peer and its host name itself and nothing is added.
#pragma once
#include <curl/curl.h>

// Installs the check on `curl` where this platform's TLS library needs it
// (libcurl's pre-request callback). Answers the option libcurl refused, or
// CURLE_OK. Where it fails, ApplyTlsOptions leaves the transfer plain HTTP
// only: no certificate goes unchecked.
CURLcode InstallTlsPeerCheck(CURL* curl);

// What the check does before a request of `scheme` (CURLINFO_SCHEME, in any
// case): nothing for plain HTTP, the certificate check for HTTPS, and a
// refusal for any other scheme or none at all, so that no TLS transfer goes
// unchecked because its scheme was not recognised.
enum class PeerCheckKind { kNone, kCheckCertificate, kRefuse };
PeerCheckKind PeerCheckForScheme(const char* scheme);
