#include "download/mirror_survey_plan.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "download/mirror_url.h"
#include "system/install_log.h"
#include "system/site_settings.h"

namespace {

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// What the survey learnt of one ordinary mirror, and the log lines written
// meanwhile.
struct Probe {
  bool done = false;
  bool pingOk = false;
  int32_t pingTime = 0;
  int64_t reportedSize = -1;
  bool notFull = false;
  std::vector<std::string> lines;
};

// Echo, then length, then capacity, each only when the one before allows it.
// Through a proxy, the length query takes the echo's place: a mirror that
// answers it is reachable, and its time ranks the mirror.
void ProbeMirror(IMirrorProber& prober, const std::string& url, int64_t fileSize,
                 const std::atomic<bool>* cancel, Probe& probe) {
  ScopedLogDeferral defer(probe.lines);
  probe.done = true;
  if (Cancelled(cancel)) return;
  if (!prober.CanPing(url)) {
    probe.reportedSize = prober.TimedLength(url, probe.pingTime);
    probe.pingOk = probe.reportedSize >= 0;
    WriteLog(
        "Download_CheckPing: %s goes through a proxy: no echo, ranked by its length query "
        "(%d ms).\n",
        url.c_str(), static_cast<int>(probe.pingTime));
  } else {
    probe.pingOk = prober.Ping(url, probe.pingTime);
    if (!probe.pingOk || Cancelled(cancel)) return;
    probe.reportedSize = prober.Length(url);
  }
  if (!probe.pingOk || Cancelled(cancel)) return;
  // The capacity page is asked only of a mirror that has the whole file.
  if (probe.reportedSize == fileSize && !IsFallbackUrl(url) && !Cancelled(cancel))
    probe.notFull = prober.NotFull(url);
}

}  // namespace

int64_t IMirrorProber::TimedLength(const std::string& url, int32_t& elapsedMs) {
  const auto begun = std::chrono::steady_clock::now();
  const int64_t length = Length(url);
  const auto took = std::chrono::steady_clock::now() - begun;
  elapsedMs =
      static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  return length;
}

namespace {

// Asks every enabled mirror that is not of the fallback family at once, a
// thread each (or here, when no thread is to be had).
std::vector<Probe> ProbeInParallel(const DownloadItem& item, IMirrorProber& prober,
                                   int64_t fileSize, const std::atomic<bool>* cancel) {
  std::vector<Probe> probes(kMaxMirrors);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kMaxMirrors; ++i) {
    const MirrorRecord& mirror = item.mirrors[i];
    if (!mirror.enabled || IsFallbackUrl(mirror.url)) continue;
    Probe& probe = probes[i];
    const std::string url = mirror.url;
    auto run = [&prober, &probe, url, fileSize, cancel] {
      ProbeMirror(prober, url, fileSize, cancel, probe);
    };
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: ask it here
    }
  }
  for (std::thread& thread : threads) thread.join();
  return probes;
}

// The first fallback-family mirror: its length decides.
void SurveyFallback(MirrorRecord mirror, IMirrorProber& prober, int64_t fileSize,
                    SurveyResult& result) {
  const int64_t reported = prober.Length(mirror.url);
  mirror.enabled = reported == fileSize;
  mirror.expectedSize = fileSize;
  mirror.reportedSize = reported;
  mirror.host = site::kCdnDomain;
  if (mirror.enabled) {
    result.fallback = mirror;
    result.haveFallback = true;
  }
  result.all.push_back(mirror);
}

// Any other mirror: its echo, its length and its capacity flag; one that
// passes them all is a candidate for use.
void SurveyMirror(size_t i, MirrorRecord mirror, Probe& probe, IMirrorProber& prober,
                  int64_t fileSize, const std::atomic<bool>* cancel, SurveyResult& result,
                  std::vector<MirrorRecord>& candidates) {
  // A second fallback-family mirror is asked like any other, here.
  if (!probe.done) ProbeMirror(prober, mirror.url, fileSize, cancel, probe);
  mirror.pingOk = probe.pingOk;
  mirror.pingTime = probe.pingTime;
  WriteLog("Download_CheckPing: ID(%d), Invalid(%s), time(%d).\n", static_cast<int>(i),
           TrueFalse(mirror.pingOk), static_cast<int>(probe.pingTime));
  mirror.host = GetHostFromUrl(mirror.url);
  for (const std::string& line : probe.lines) GetLog().WriteLine(line.c_str());
  if (!mirror.pingOk) {
    mirror.enabled = false;
    result.all.push_back(mirror);
    return;
  }
  mirror.enabled = probe.reportedSize == fileSize;
  mirror.expectedSize = fileSize;
  mirror.reportedSize = probe.reportedSize;
  if (mirror.enabled && !IsFallbackUrl(mirror.url)) {
    mirror.notFull = probe.notFull;
    candidates.push_back(mirror);
  }
  result.all.push_back(mirror);
  WriteLog("Download_CheckDownload: ID(%d), FileSizeConsistent(%s) NetworkNotFull(%s).\n",
           static_cast<int>(i), TrueFalse(mirror.enabled), TrueFalse(mirror.notFull));
}

// The mirrors in use: the candidates that are not full, fastest echo first;
// the fallback when none is left, or added when two or fewer are.
void ChooseMirrorsInUse(std::vector<MirrorRecord> candidates, SurveyResult& result) {
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const MirrorRecord& a, const MirrorRecord& b) { return a.pingTime < b.pingTime; });
  std::vector<MirrorRecord>& used = result.used;
  for (const MirrorRecord& candidate : candidates) {
    if (candidate.notFull) used.push_back(candidate);
  }
  if (used.empty()) {
    WriteLog("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 0.\n");
    WriteLog("Download_CheckDownload: Using Ama now.\n");
    if (result.haveFallback) {
      used.push_back(result.fallback);
      result.threadsPerMirror = kFallbackThreadsPerMirror;
    } else {
      WriteLog("Download_CheckDownload: ERROR : con't find Ama now.\n");
    }
  } else if (used.size() <= 2) {
    WriteLog("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 2.\n");
    if (result.haveFallback) {
      used.push_back(result.fallback);
      WriteLog("Download_CheckDownload: Add Ama now.\n");
    } else {
      WriteLog("Download_CheckDownload: Add Ama fail.\n");
    }
  }
  if (used.size() > kMaxMirrorsInUse) used.resize(kMaxMirrorsInUse);
}

}  // namespace

SurveyResult SurveyMirrors(const DownloadItem& item, IMirrorProber& prober,
                           const std::atomic<bool>* cancel) {
  SurveyResult result;
  result.threadsPerMirror = item.threadsPerMirror;
  const int64_t fileSize = static_cast<int64_t>(item.FileSize());
  std::vector<Probe> probes = ProbeInParallel(item, prober, fileSize, cancel);
  std::vector<MirrorRecord> candidates;
  for (size_t i = 0; i < kMaxMirrors; ++i) {
    MirrorRecord mirror = item.mirrors[i];
    // Stopped: the rest is not surveyed.
    if (Cancelled(cancel)) mirror.enabled = false;
    if (!mirror.enabled) {
      result.all.push_back(mirror);
    } else if (IsFallbackUrl(mirror.url) && !result.haveFallback) {
      SurveyFallback(mirror, prober, fileSize, result);
    } else {
      SurveyMirror(i, mirror, probes[i], prober, fileSize, cancel, result, candidates);
    }
  }
  ChooseMirrorsInUse(std::move(candidates), result);
  return result;
}
