// The options every libcurl transfer of the setup shares, in one place: the
// download engine's ranges, descriptor fetch and survey requests, and the web
// statistics clients all go through ApplyTransferOptions and PerformTransfer.
// Proxy: the one proxy settings give (SetProxy) when enabled, else the
// system's proxy for the URL's host (ProxyRun), with integrated Windows
// authentication towards it, and direct once a proxy does not answer. TLS: the peer's
// certificate and its host name are always verified, and the trusted roots
// are the system's unless this build names a CA file (ORVANE_TLS_CA_FILE, a
// test setting).
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <string>

#include "system/proxy_settings.h"

// What differs between transfers; everything else is the same for all.
struct TransferOptions {
  // Set as CURLOPT_URL; the system's proxy is chosen by it.
  std::string url;
  const char* userAgent = nullptr;  // none sent when null
  long timeoutSeconds = 0;          // the whole transfer; 0: no limit
  long connectTimeoutSeconds = 0;   // 0: libcurl's own
  bool followRedirects = false;
  // The transfer ends when this becomes true. Set only for transfers
  // without a progress function of their own (it takes libcurl's one slot).
  const std::atomic<bool>* cancel = nullptr;
  // Applied when enabled; otherwise the system's proxy for `url`.
  const ProxySettings* proxy = nullptr;
};

// No signals (transfers run on worker threads), TLS verification, then the
// options above. Answers the first option libcurl refused, CURLE_OK when it
// took them all.
CURLcode ApplyTransferOptions(CURL* curl, const TransferOptions& options);

// curl_easy_perform of a handle set up with `options`, with the run's proxy
// rules: a proxy that does not answer (no connection made to it) is marked
// for the run and the transfer is made again on the URL's next route, at
// last direct; a proxy that answers 407 to the credentials offered is marked
// refused, logged, and the transfer fails with CURLE_LOGIN_DENIED, as does
// every later one through it, without a request.
CURLcode PerformTransfer(CURL* curl, const TransferOptions& options);

// Verification of the peer and of its host name (also for a proxy spoken to
// over TLS), the CA file in force, and under Schannel revocation checks on a
// best-effort basis (a missing or unreachable revocation source does not
// fail the handshake; a revoked certificate still does). Answers the first option libcurl
// refused, CURLE_OK when all were taken.
CURLcode ApplyTlsOptions(CURL* curl);

// Whether libcurl's TLS library is Windows' Schannel.
bool IsSchannel();

// The CA file transfers trust: the one set for a test, else the build's
// setting; empty for the system's roots.
std::string TlsCaFile();

// Tests only: trust the CA in `path` (PEM) instead of the build's setting;
// an empty path goes back to the build's setting. Verification stays on
// either way; there is no way to switch it off.
void SetTlsCaFileForTesting(const std::string& path);

// Tests only: install the peer check with `installer` instead of
// InstallTlsPeerCheck (null: back to it), to see a failing installation.
using PeerCheckInstallerFn = CURLcode (*)(CURL*);
void SetPeerCheckInstallerForTesting(PeerCheckInstallerFn installer);
