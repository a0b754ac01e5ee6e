#include "system/curl_tls.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "system/curl_handle.h"
#include "system/proxy_run.h"
#include "system/shared_ca_store.h"
#include "system/site_settings.h"
#include "system/tls_peer_check.h"

namespace {

// Transfers start on many threads while a test may set its CA file.
std::mutex g_caLock;
std::string g_testCaFile;

// Proxy texts are formatted into buffers of this size.
constexpr size_t kProxyTextSize = 260;

// The peer check's installer; a test may put one in that fails.
std::atomic<PeerCheckInstallerFn>& PeerCheckInstaller() {
  static std::atomic<PeerCheckInstallerFn> installer{&InstallTlsPeerCheck};
  return installer;
}

bool UsesGivenProxy(const TransferOptions& options) {
  const ProxySettings* proxy = options.proxy;
  return proxy != nullptr && proxy->enabled != 0;
}

// The system's route for the transfer. Direct is set as an empty proxy so
// that libcurl does not take one of its own from the environment.
CURLcode ApplyRoute(CURL* curl, const ProxyRoute& route) {
  CURLcode first = CURLE_OK;
  auto set = [curl, &first](CURLoption option, auto value) {
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (first == CURLE_OK) first = result;
  };
  set(CURLOPT_NOPROXY, "");
  if (route.direct) {
    set(CURLOPT_PROXY, "");
    return first;
  }
  set(CURLOPT_PROXY, route.proxy.c_str());
  // A proxy that asks who the user is gets the logged-on user's own
  // credentials (an empty name and password tell libcurl to take them from
  // the system): Negotiate, else NTLM. Nothing that would need a password
  // typed in.
  set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NEGOTIATE | CURLAUTH_NTLM));
  set(CURLOPT_PROXYUSERPWD, ":");
  return first;
}

// The proxy gave no sign of life: no connection to it, no answer from it.
bool ProxyDidNotAnswer(CURL* curl, CURLcode result) {
  if (result != CURLE_COULDNT_RESOLVE_PROXY && result != CURLE_COULDNT_CONNECT &&
      result != CURLE_OPERATION_TIMEDOUT)
    return false;
  long connectCode = 0;
  long responseCode = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
  if (connectCode != 0 || responseCode != 0) return false;
  if (result == CURLE_OPERATION_TIMEDOUT) {
    // Timed out while connecting to it, not while a server was slow.
    curl_off_t connected = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
    return connected == 0;
  }
  return true;
}

bool ProxyAnswered407(CURL* curl) {
  long connectCode = 0;
  long responseCode = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
  return connectCode == 407 || responseCode == 407;
}

int AbortOnCancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

}  // namespace

bool IsSchannel() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && info->ssl_version != nullptr &&
         std::strncmp(info->ssl_version, "Schannel", 8) == 0;
}

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string TlsCaFile() {
  std::lock_guard<std::mutex> hold(g_caLock);
  return g_testCaFile.empty() ? std::string(site::kTlsCaFile) : g_testCaFile;
}

void SetTlsCaFileForTesting(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_caLock);
  g_testCaFile = path;
}

void SetPeerCheckInstallerForTesting(PeerCheckInstallerFn installer) {
  PeerCheckInstaller() = installer != nullptr ? installer : &InstallTlsPeerCheck;
}

CURLcode ApplyTlsOptions(CURL* curl) {
  CURLcode first = CURLE_OK;
  auto set = [curl, &first](CURLoption option, auto value) {
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (first == CURLE_OK) first = result;
  };
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (IsSchannel()) {
    // Schannel fails the handshake when a certificate names no revocation
    // source or the source cannot be reached (0x80092012), as behind many
    // company proxies; best effort still refuses a certificate known to be
    // revoked. Other TLS libraries check no revocation here.
    set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    set(CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  }
  // libcurl copies string options, so the local copy may go.
  const std::string caFile = TlsCaFile();
  if (!UseSharedCaStore(curl, caFile) && !caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());
  // With a CA file libcurl checks the chain and the host under Schannel
  // itself; against the system's roots the setup's own check does.
  if (caFile.empty()) {
    const CURLcode check = PeerCheckInstaller().load()(curl);
    if (check != CURLE_OK) {
      // Without the check no certificate would be verified: the transfer
      // may speak plain HTTP only, and libcurl refuses an https URL (also
      // for a caller that does not look at the answer).
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    }
    if (first == CURLE_OK) first = check;
  }
  return first;
}

CURLcode ApplyTransferOptions(CURL* curl, const TransferOptions& options) {
  CURLcode first = CURLE_OK;
  auto set = [curl, &first](CURLoption option, auto value) {
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (first == CURLE_OK) first = result;
  };
  set(CURLOPT_NOSIGNAL, 1L);
  if (!options.url.empty()) set(CURLOPT_URL, options.url.c_str());
  const CURLcode tls = ApplyTlsOptions(curl);
  if (first == CURLE_OK) first = tls;
  if (options.userAgent != nullptr) set(CURLOPT_USERAGENT, options.userAgent);
  if (options.timeoutSeconds > 0) set(CURLOPT_TIMEOUT, options.timeoutSeconds);
  if (options.connectTimeoutSeconds > 0) set(CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  set(CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  if (options.cancel != nullptr) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &AbortOnCancel);
    set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
  }
  const ProxySettings* proxy = options.proxy;
  if (proxy != nullptr && proxy->enabled != 0 && (proxy->type == 0 || proxy->type == 1)) {
    // Type 0 is HTTP, 1 SOCKS5; any other type sets no proxy option at all.
    set(CURLOPT_PROXYTYPE, static_cast<long>(proxy->type == 0 ? CURLPROXY_HTTP : CURLPROXY_SOCKS5));
    char text[kProxyTextSize];
    std::snprintf(text, sizeof text, "%s:%s", proxy->host.c_str(), proxy->port.c_str());
    set(CURLOPT_PROXY, text);
    std::snprintf(text, sizeof text, "%s:%s", proxy->user.c_str(), proxy->password.c_str());
    set(CURLOPT_PROXYUSERPWD, text);
  } else if (!UsesGivenProxy(options) && !options.url.empty()) {
    const CURLcode route = ApplyRoute(curl, GetProxyRun().RouteFor(options.url));
    if (first == CURLE_OK) first = route;
  }
  return first;
}

CURLcode PerformTransfer(CURL* curl, const TransferOptions& options) {
  if (UsesGivenProxy(options) || options.url.empty()) return curl_easy_perform(curl);
  ProxyRun& run = GetProxyRun();
  for (;;) {
    const ProxyRoute route = run.RouteFor(options.url);
    if (ApplyRoute(curl, route) != CURLE_OK) return CURLE_FAILED_INIT;
    if (!route.direct && run.IsRefused(route.proxy)) return CURLE_LOGIN_DENIED;
    const CURLcode result = curl_easy_perform(curl);
    if (route.direct) return result;
    if (ProxyAnswered407(curl)) {
      run.ProxyRefused(route.proxy);
      return CURLE_LOGIN_DENIED;
    }
    if (!ProxyDidNotAnswer(curl, result)) return result;
    // Each pass marks one more proxy of the host's list, so this ends.
    run.ProxyDidNotAnswer(route.proxy, options.url, static_cast<int>(result));
  }
}
