#include "download/curl_mirror_prober.h"

#include <algorithm>

#include "download/mirror_url.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/icmp_ping.h"
#include "system/install_log.h"
#include "system/proxy_run.h"

namespace {

constexpr char kSurveyUserAgent[] = "Lavf/55.13.102";
// Flag pages are short; anything longer is cut.
constexpr size_t kMaxFlagBody = 4096;

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
  auto* body = static_cast<std::string*>(context);
  const size_t bytes = size * count;
  if (body->size() < kMaxFlagBody) body->append(data, std::min(bytes, kMaxFlagBody - body->size()));
  return bytes;
}

// Options every survey request shares: bounded time, and Stop ends it.
TransferOptions SetSurveyOptions(CURL* curl, const std::string& url,
                                 const std::atomic<bool>& cancel, const char* userAgent,
                                 bool followRedirects, const ProxySettings* proxy) {
  TransferOptions options;
  options.url = url;
  options.userAgent = userAgent;
  options.timeoutSeconds = kSurveyTimeoutSeconds;
  options.connectTimeoutSeconds = kSurveyConnectTimeoutSeconds;
  options.followRedirects = followRedirects;
  options.cancel = &cancel;
  options.proxy = proxy;
  ApplyTransferOptions(curl, options);
  return options;
}

bool UsesGivenProxy(const ProxySettings& proxy) {
  return proxy.enabled != 0 && (proxy.type == 0 || proxy.type == 1);
}

// The TLS handshake with a server that took the connection failed, or the
// session broke before the answer. Wine's Schannel hands out its credential
// and context handles from one table without a lock: a handshake that starts
// or ends on another thread at the same moment (the survey asks every mirror
// at once) can spoil this one's, and the request fails although the server is
// sound.
bool TlsSessionFailed(const std::string& url, CURLcode result) {
  return url.rfind("https://", 0) == 0 &&
         (result == CURLE_SSL_CONNECT_ERROR || result == CURLE_SEND_ERROR ||
          result == CURLE_RECV_ERROR);
}

// PerformTransfer, made once more after a failed TLS session; each failure is
// logged with libcurl's own words (under Schannel the security call that
// failed and its status). `body` is emptied before each attempt.
CURLcode PerformSurveyTransfer(CURL* curl, const TransferOptions& options, const char* what,
                               std::string* body) {
  char error[CURL_ERROR_SIZE];
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  CURLcode result = CURLE_OK;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    error[0] = '\0';
    if (body != nullptr) body->clear();
    result = PerformTransfer(curl, options);
    if (result == CURLE_OK) break;
    const bool again = attempt == 1 && TlsSessionFailed(options.url, result) &&
                       (options.cancel == nullptr || !*options.cancel);
    // The moments tell a slow handshake (a time-out) from one that failed.
    curl_off_t connectedUs = 0;
    curl_off_t tlsReadyUs = 0;
    curl_off_t totalUs = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedUs);
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &tlsReadyUs);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &totalUs);
    WriteLog(
        "Download : %s %s failed, curl code %d (%s) after %d ms (connected %d ms, TLS %d ms)%s.\n",
        what, options.url.c_str(), static_cast<int>(result),
        error[0] != '\0' ? error : curl_easy_strerror(result), static_cast<int>(totalUs / 1000),
        static_cast<int>(connectedUs / 1000), static_cast<int>(tlsReadyUs / 1000),
        again ? ", asked once more" : "");
    if (!again) break;
  }
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  return result;
}

}  // namespace

CurlMirrorProber::CurlMirrorProber(const std::atomic<bool>& cancel, const ProxySettings& proxy)
    : cancel_(cancel), proxy_(proxy) {
  EnsureCurlGlobalInit();
}

bool CurlMirrorProber::CanPing(const std::string& url) {
  // An echo stops at the machine's own network where requests go through a
  // proxy: it tells nothing of the way the mirror's bytes take.
  if (UsesGivenProxy(proxy_)) return false;
  return GetProxyRun().RouteFor(url).direct;
}

bool CurlMirrorProber::Ping(const std::string& url, int32_t& roundTripMs) {
  roundTripMs = 0;
  const std::string host = GetHostFromUrl(url);
  if (host.empty()) return false;
  uint32_t time = 0;
  const bool answered = PingHost(HostWithoutPort(host), time, &cancel_);
  roundTripMs = static_cast<int32_t>(time);
  return answered;
}

int64_t CurlMirrorProber::Length(const std::string& url) {
  CurlEasy handle(curl_easy_init());
  if (!handle) return -1;
  CURL* curl = handle.get();
  const TransferOptions options =
      SetSurveyOptions(curl, url, cancel_, kSurveyUserAgent, true, &proxy_);
  curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
  const CURLcode result = PerformSurveyTransfer(curl, options, "length query of", nullptr);
  curl_off_t length = -1;
  if (result == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  WriteLog("Download_GetDownloadFileLenth : result(%d), url_err(%d).\n", static_cast<int>(length),
           static_cast<int>(result));
  return result == CURLE_OK ? static_cast<int64_t>(length) : -1;
}

std::string CurlMirrorProber::GetText(const std::string& url) {
  CurlEasy handle(curl_easy_init());
  if (!handle) return "error";
  std::string body;
  CURL* curl = handle.get();
  const TransferOptions options = SetSurveyOptions(curl, url, cancel_, nullptr, false, &proxy_);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (PerformSurveyTransfer(curl, options, "flag page", &body) != CURLE_OK) return "error";
  return body;
}

bool CurlMirrorProber::NotFull(const std::string& url) {
  if (IsFallbackUrl(url)) return true;
  const std::string host = GetHostFromUrl(url);
  if (host.empty()) return false;
  for (const char* scheme : {"https://", "http://"}) {
    if (cancel_) return false;
    const std::string body = GetText(scheme + host + "/flag.php");
    WriteLog("Download : GetNetworkNotFull IP(%s), Result(%s).\n", host.c_str(), body.c_str());
    if (body.size() >= 2 && body[0] == '1') return true;
  }
  return false;
}
