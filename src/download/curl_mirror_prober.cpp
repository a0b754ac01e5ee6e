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
  const CURLcode result = PerformTransfer(curl, options);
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
  if (PerformTransfer(curl, options) != CURLE_OK) return "error";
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
