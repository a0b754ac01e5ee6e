// DownloaderCurl: the mirror survey (ping, length, capacity flag), the choice
// of a mirror for a moved range, and the dispatcher.
#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/install_log.h"
#include "config/site_settings.h"
#include "download/curl_handle.h"
#include "download/curl_tls.h"
#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/mirror_url.h"
#include "system/icmp_ping.h"
#include "system/tick_count.h"

namespace {

constexpr char kSurveyUserAgent[] = "Lavf/55.13.102";
// Flag pages are short; anything longer is cut.
constexpr size_t kMaxFlagBody = 4096;

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
  auto* body = static_cast<std::string*>(context);
  const size_t bytes = size * count;
  if (body->size() < kMaxFlagBody) body->append(data, std::min(bytes, kMaxFlagBody - body->size()));
  return bytes;
}

int AbortOnCancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

// Options every survey request shares: bounded time, and Stop ends it.
void SetSurveyOptions(CURL* curl, const std::string& url, const std::atomic<bool>& cancel) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kSurveyConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kSurveyTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortOnCancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  ApplyTlsOptions(curl);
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
  SetSurveyOptions(curl, url, m_cancel);
  curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kSurveyUserAgent);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  ApplyProxy(curl);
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
  SetSurveyOptions(curl, url, m_cancel);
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
// The survey.

void DownloaderCurl::ProbeMirror(const std::string& url, int64_t fileSize, MirrorProbe& probe) {
  ScopedLogDeferral defer(probe.lines);
  probe.done = true;
  if (m_cancel) return;
  probe.pingOk = CheckPing(url, probe.pingTime);
  if (!probe.pingOk || m_cancel) return;
  probe.reportedSize = GetDownloadFileLenth(url);
  // The capacity page is asked only of a mirror that has the whole file.
  if (probe.reportedSize == fileSize && !IsFallbackUrl(url) && !m_cancel)
    probe.notFull = GetNetworkNotFull(url);
}

HResult DownloaderCurl::CheckDownload(DownloadItem& item) {
  {
    AutoMutex hold(m_lock);
    m_vecUrlCfg.clear();
    m_allUrls.clear();
    m_usingFallback = false;
    m_fallback = MirrorRecord();
  }
  const int64_t fileSize = static_cast<int64_t>(item.FileSize());
  std::vector<MirrorRecord> all;
  std::vector<MirrorRecord> candidates;
  MirrorRecord fallback;
  bool haveFallback = false;

  // The requests to the ordinary mirrors run side by side, one thread per
  // mirror; their results and log lines are then taken in mirror order, so
  // the survey decides and logs as if it had asked one mirror after another.
  std::vector<MirrorProbe> probes(kMaxMirrors);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kMaxMirrors; ++i) {
      const MirrorRecord& mirror = item.mirrors[i];
      if (!mirror.enabled || IsFallbackUrl(mirror.url)) continue;
      MirrorProbe& probe = probes[i];
      const std::string url = mirror.url;
      auto run = [this, &probe, url, fileSize] { ProbeMirror(url, fileSize, probe); };
      try {
        threads.emplace_back(run);
      } catch (const std::system_error&) {
        run();  // no thread to be had: ask it here
      }
    }
    for (std::thread& thread : threads) thread.join();
  }

  for (size_t i = 0; i < kMaxMirrors; ++i) {
    MirrorRecord mirror = item.mirrors[i];
    // Stopped: the rest is not surveyed.
    if (m_cancel) mirror.enabled = false;
    if (!mirror.enabled) {
      all.push_back(mirror);
      continue;
    }
    if (IsFallbackUrl(mirror.url) && !haveFallback) {
      const int64_t reported = GetDownloadFileLenth(mirror.url);
      mirror.enabled = reported == fileSize;
      mirror.expectedSize = fileSize;
      mirror.reportedSize = reported;
      mirror.host = site::kCdnDomain;
      if (mirror.enabled) {
        fallback = mirror;
        haveFallback = true;
      }
      all.push_back(mirror);
      continue;
    }
    MirrorProbe& probe = probes[i];
    if (!probe.done) ProbeMirror(mirror.url, fileSize, probe);  // a second fallback address
    mirror.pingOk = probe.pingOk;
    mirror.pingTime = probe.pingTime;
    WriteLog("Download_CheckPing: ID(%d), Invalid(%s), time(%d).\n", static_cast<int>(i),
             TrueFalse(mirror.pingOk), static_cast<int>(probe.pingTime));
    mirror.host = GetHostFromUrl(mirror.url);
    for (const std::string& line : probe.lines) GetLog().WriteLine(line.c_str());
    if (!mirror.pingOk) {
      mirror.enabled = false;
      all.push_back(mirror);
      continue;
    }
    mirror.enabled = probe.reportedSize == fileSize;
    mirror.expectedSize = fileSize;
    mirror.reportedSize = probe.reportedSize;
    if (mirror.enabled && !IsFallbackUrl(mirror.url)) {
      mirror.notFull = probe.notFull;
      candidates.push_back(mirror);
    }
    all.push_back(mirror);
    WriteLog("Download_CheckDownload: ID(%d), FileSizeConsistent(%s) NetworkNotFull(%s).\n",
             static_cast<int>(i), TrueFalse(mirror.enabled), TrueFalse(mirror.notFull));
  }

  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const MirrorRecord& a, const MirrorRecord& b) { return a.pingTime < b.pingTime; });
  std::vector<MirrorRecord> used;
  for (const MirrorRecord& candidate : candidates) {
    if (candidate.notFull) used.push_back(candidate);
  }
  if (used.empty()) {
    WriteLog("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 0.\n");
    WriteLog("Download_CheckDownload: Using Ama now.\n");
    if (haveFallback) {
      used.push_back(fallback);
      item.threadsPerMirror = kFallbackThreadsPerMirror;
    } else {
      WriteLog("Download_CheckDownload: ERROR : con't find Ama now.\n");
    }
  } else if (used.size() <= 2) {
    WriteLog("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 2.\n");
    if (haveFallback) {
      used.push_back(fallback);
      WriteLog("Download_CheckDownload: Add Ama now.\n");
    } else {
      WriteLog("Download_CheckDownload: Add Ama fail.\n");
    }
  }
  if (used.size() > kMaxMirrorsInUse) used.resize(kMaxMirrorsInUse);

  AutoMutex hold(m_lock);
  m_allUrls = all;
  m_vecUrlCfg = used;
  if (haveFallback) m_fallback = fallback;
  return m_vecUrlCfg.empty() ? kE_FAIL : kS_OK;
}

// ---------------------------------------------------------------------------
// Mirror choice and the dispatcher.

bool DownloaderCurl::GetBestURL(const std::string* avoid, std::string& url) {
  AutoMutex hold(m_lock);
  const RangeItem* best = nullptr;
  uint32_t bestSpeed = 0;
  for (const auto& entry : m_ranges) {
    const RangeItem& range = entry.second;
    if (range.status != E_Status_Runing && range.status != E_Status_StopByDispatch &&
        range.status != E_Status_Succeed) {
      continue;
    }
    if (avoid != nullptr && range.url == *avoid) continue;
    if (range.speed > bestSpeed) {
      bestSpeed = range.speed;
      best = &range;
    }
  }
  if (best == nullptr) return false;
  url = best->url;
  if (IsFallbackUrl(url)) m_usingFallback = true;
  return true;
}

bool DownloaderCurl::IsOnFallback(const RangeItem& range) const {
  return m_fallback.enabled && range.url == m_fallback.url;
}

int32_t DownloaderCurl::AddContinuation(const RangeItem& from, const std::string& url,
                                        int64_t start, int64_t end) {
  RangeItem range = from;
  range.id = static_cast<int32_t>(m_ranges.size());
  range.url = url;
  range.start = range.pos = start;
  range.end = end;
  range.transfer = nullptr;
  range.transferResult = 0;
  range.speed = 0;
  range.lastDataTick = range.createTick = GetTickCount32();
  range.endTick = 0;
  range.status = E_Status_Runing;
  m_ranges[range.id] = range;
  return range.id;
}

bool DownloaderCurl::DispatchFailedRange(RangeItem& range) {
  if (range.pos >= range.end + 1) {
    range.status = E_Status_StopByDispatch;
    return true;
  }
  std::string url;
  if (!GetBestURL(&range.url, url) && m_fallback.enabled && !IsOnFallback(range)) {
    url = m_fallback.url;
    m_usingFallback = true;
    m_fallbackRecords.push_back(FallbackUseRecord{GetHostFromUrl(range.url), kFallbackForFailure});
  }
  if (url.empty()) {
    WriteLog("Download_Dispatch : download error fail , ID(%d).\n", range.id);
    m_downloading = false;
    const size_t scheme = range.url.find("http://");
    const size_t download = range.url.find("/download/");
    if (scheme != std::string::npos && download != std::string::npos && scheme < download) {
      const std::string link = range.url.substr(scheme + 7, download - scheme - 7);
      WriteLog("Download_Dispatch link :(%s).\n", link.c_str());
    }
    m_errorCode = static_cast<int32_t>(m_repairRequested ? DownloadError::RepairFailError
                                                         : DownloadError::DispatchFailError);
    m_curlError = range.transferResult;
    m_lastFailLink = range.url;
    return false;
  }
  const int32_t id = AddContinuation(range, url, range.pos, range.end);
  range.status = E_Status_Replaced;
  BeginDownloadItem(m_ranges[id]);
  return true;
}

void DownloaderCurl::DispatchStalledRange(RangeItem& range) {
  if (m_fileSize != 0 &&
      static_cast<double>(m_bytesWritten) / static_cast<double>(m_fileSize) > kStallReplaceCutoff) {
    return;
  }
  if (IsOnFallback(range)) return;
  if (GetTickCount32() - range.lastDataTick < kStallLimitMs) return;
  // Full already, only its answer has not ended: nothing to move.
  if (range.pos > range.end) {
    range.status = E_Status_StopByDispatch;
    return;
  }
  std::string url;
  if (!GetBestURL(&range.url, url)) {
    if (!m_fallback.enabled) return;
    url = m_fallback.url;
    m_usingFallback = true;
    m_fallbackRecords.push_back(FallbackUseRecord{GetHostFromUrl(range.url), kFallbackForStall});
  }
  const int32_t id = AddContinuation(range, url, range.pos, range.end);
  range.end = range.pos;
  range.status = E_Status_StopByDispatch;
  BeginDownloadItem(m_ranges[id]);
}

void DownloaderCurl::DispatchFinishedRange(RangeItem& finished) {
  int32_t running = 0;
  RangeItem* victim = nullptr;
  for (auto& entry : m_ranges) {
    RangeItem& range = entry.second;
    if (range.status != E_Status_Runing) continue;
    ++running;
    if (victim == nullptr || range.end - range.pos > victim->end - victim->pos) victim = &range;
  }
  if (running >= m_initialRanges || victim == nullptr) return;
  const int64_t remaining = victim->end - victim->pos;
  if (remaining < kMinSplitRemaining) return;
  std::string url;
  if (!GetBestURL(&victim->url, url)) {
    if (m_fallback.enabled) {
      url = m_fallback.url;
      m_usingFallback = true;
      m_fallbackRecords.push_back(
          FallbackUseRecord{GetHostFromUrl(finished.url), kFallbackForSplit});
    } else {
      url = finished.url;
    }
  }
  const int64_t half = remaining / 2;
  const int32_t id = AddContinuation(*victim, url, victim->pos + half, victim->end);
  BeginDownloadItem(m_ranges[id]);
  victim->end -= half;
}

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
    const int32_t count = static_cast<int32_t>(m_ranges.size());
    bool gaveUp = false;
    for (int32_t id = 0; id < count && m_downloading && !gaveUp; ++id) {
      RangeItem& range = m_ranges[id];
      switch (range.status) {
        case E_Status_Fail:
          gaveUp = !DispatchFailedRange(range);
          break;
        case E_Status_Runing:
          DispatchStalledRange(range);
          break;
        case E_Status_Succeed:
          DispatchFinishedRange(range);
          break;
        default:
          break;
      }
    }
    if (gaveUp) break;
  }

  // The run ended without Stop and without a verified file: the last word.
  {
    AutoMutex hold(m_lock);
    if (!m_cancel && !m_finalEventSent && m_state != kStateFinished) {
      const int32_t verified = CheckHash(false);
      const intptr_t written = static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten));
      const intptr_t size = static_cast<int32_t>(static_cast<uint32_t>(m_fileSize));
      if (verified == 1) {
        WriteLog("Download_CheckFinish : Finish download.\n");
        CloseFile();
        FinishRun(true, written, size);
      } else {
        WriteLog("Download_Dispatch : CheckHash download failed.\n");
        if (m_errorCode == 0) m_errorCode = static_cast<int32_t>(DownloadError::CheckHashError);
        FinishRun(false, written, size);
      }
    }
  }
  WriteLog("Download_Dispatch Endding.\n");
}
