#include "system/curl_tls.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "system/curl_handle.h"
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
  }
  return first;
}
