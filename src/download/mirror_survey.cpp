// DownloaderCurl: the mirror survey (ping, length, capacity flag), the choice
// of a mirror for a moved range, and the dispatcher.
#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/mirror_survey_plan.h"
#include "download/mirror_url.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/icmp_ping.h"
#include "system/install_log.h"
#include "system/site_settings.h"
#include "system/tick_count.h"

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
void SetSurveyOptions(CURL* curl, const std::string& url, const std::atomic<bool>& cancel,
                      const char* userAgent, bool followRedirects, const ProxySettings* proxy) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  TransferOptions options;
  options.userAgent = userAgent;
  options.timeoutSeconds = kSurveyTimeoutSeconds;
  options.connectTimeoutSeconds = kSurveyConnectTimeoutSeconds;
  options.followRedirects = followRedirects;
  options.cancel = &cancel;
  options.proxy = proxy;
  ApplyTransferOptions(curl, options);
}

}  // namespace

// ---------------------------------------------------------------------------
// Survey requests.

bool DownloaderCurl::CheckPing(const std::string& url, int32_t& roundTripMs) {
  roundTripMs = 0;
  const std::string host = GetHostFromUrl(url);
  if (host.empty()) return false;
  uint32_t time = 0;
  const bool answered = PingHost(HostWithoutPort(host), time, &m_cancel);
  roundTripMs = static_cast<int32_t>(time);
  return answered;
}

int64_t DownloaderCurl::GetDownloadFileLenth(const std::string& url) {
  EnsureCurlGlobalInit();
  CurlEasy handle(curl_easy_init());
  if (!handle) return -1;
  CURL* curl = handle.get();
  const ProxySettings proxy = Proxy();
  SetSurveyOptions(curl, url, m_cancel, kSurveyUserAgent, true, &proxy);
  curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
  const CURLcode result = curl_easy_perform(curl);
  curl_off_t length = -1;
  if (result == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  WriteLog("Download_GetDownloadFileLenth : result(%d), url_err(%d).\n", static_cast<int>(length),
           static_cast<int>(result));
  return result == CURLE_OK ? static_cast<int64_t>(length) : -1;
}

std::string DownloaderCurl::HttpGetText(const std::string& url) {
  EnsureCurlGlobalInit();
  CurlEasy handle(curl_easy_init());
  if (!handle) return "error";
  std::string body;
  CURL* curl = handle.get();
  // No user agent, no redirects, no proxy.
  SetSurveyOptions(curl, url, m_cancel, nullptr, false, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl) != CURLE_OK) return "error";
  return body;
}

bool DownloaderCurl::GetNetworkNotFull(const std::string& url) {
  if (IsFallbackUrl(url)) return true;
  const std::string host = GetHostFromUrl(url);
  if (host.empty()) return false;
  for (const char* scheme : {"https://", "http://"}) {
    if (m_cancel) return false;
    const std::string body = HttpGetText(scheme + host + "/flag.php");
    WriteLog("Download : GetNetworkNotFull IP(%s), Result(%s).\n", host.c_str(), body.c_str());
    if (body.size() >= 2 && body[0] == '1') return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The survey: the engine's own requests behind the prober interface.

namespace {

class EngineProber : public IMirrorProber {
 public:
  explicit EngineProber(DownloaderCurl& engine) : engine_(engine) {}
  bool Ping(const std::string& url, int32_t& roundTripMs) override {
    return engine_.CheckPing(url, roundTripMs);
  }
  int64_t Length(const std::string& url) override { return engine_.GetDownloadFileLenth(url); }
  bool NotFull(const std::string& url) override { return engine_.GetNetworkNotFull(url); }

 private:
  DownloaderCurl& engine_;
};

}  // namespace

HResult DownloaderCurl::CheckDownload(DownloadItem& item) {
  {
    AutoMutex hold(m_lock);
    m_vecUrlCfg.clear();
    m_allUrls.clear();
    m_usingFallback = false;
    m_fallback = MirrorRecord();
  }
  EngineProber prober(*this);
  SurveyResult survey = SurveyMirrors(item, prober, &m_cancel);
  item.threadsPerMirror = survey.threadsPerMirror;
  AutoMutex hold(m_lock);
  m_allUrls = std::move(survey.all);
  m_vecUrlCfg = std::move(survey.used);
  if (survey.haveFallback) m_fallback = survey.fallback;
  return m_vecUrlCfg.empty() ? kE_FAIL : kS_OK;
}

// ---------------------------------------------------------------------------
// The dispatcher: every period, the planner's pass over the ranges.

void DownloaderCurl::Dispatch() {
  WriteLog("Download_Dispatch Begining.\n");
  while (m_downloading) {
    {
      std::unique_lock<std::mutex> wait(m_wakeLock);
      m_wake.wait_for(wait, std::chrono::milliseconds(kDispatchPeriodMs),
                      [this] { return !m_downloading.load(); });
    }
    if (!m_downloading) break;
    AutoMutex hold(m_lock);
    RangePlanner planner(Situation());
    if (!ApplyPlan(planner.DispatchPass(), false)) break;
  }

  // The run ended without Stop and without a verified file: the last word.
  {
    AutoMutex hold(m_lock);
    if (!m_cancel && !m_finalEventSent && m_state != kStateFinished) VerifyAndDecide(false, true);
  }
  WriteLog("Download_Dispatch Endding.\n");
}
