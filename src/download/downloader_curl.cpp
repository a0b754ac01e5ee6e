// DownloaderCurl, the facade: making and ending the engine, the run's end
// and its events, Stop and the queries. The starts are in
// downloader_curl_start.cpp, the ranges and their bytes in
// downloader_curl_ranges.cpp, the planner's answers in
// downloader_curl_plan.cpp.
#include "download/downloader_curl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "download/descriptor.h"
#include "download/error_codes.h"
#include "download/fetch_plan.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/md5.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

// Curl's process-wide setup runs here, before any range transfer this engine can start.
DownloaderCurl::DownloaderCurl(DownloaderNetwork network) : m_network(std::move(network)) {
  EnsureCurlGlobalInit();
}

// Joining after Stop means no worker, dispatcher or descriptor thread still uses the object once
// its members are destroyed.
DownloaderCurl::~DownloaderCurl() { StopAndJoin(); }

// A null out-pointer gives false without allocating; the nothrow new turns an allocation failure
// into false instead of an exception, and the caller owns the new object.
bool CreateDownloader(IDownloader** downloader) {
  if (downloader == nullptr) return false;
  *downloader = new (std::nothrow) DownloaderCurl();
  return *downloader != nullptr;
}

// Stop must come first: it aborts the transfers and wakes the dispatcher, so the join below has
// threads that can actually end.
void DownloaderCurl::StopAndJoin() {
  Stop();
  m_threads.JoinAll();
}

void DownloaderCurl::PrepareStart() {
  if (m_threads.Any()) StopAndJoin();
}

// Every per-run record goes back to its start before a new run, and the forced publish keeps
// readers from seeing the previous run's progress as this one's.
void DownloaderCurl::ResetState() {
  AutoMutex hold(m_lock);
  m_verified.reset();  // an earlier run's file is not this run's
  m_cancel = false;
  m_downloading = false;
  m_plan.repairRequested = false;
  m_plan.repairPasses = 0;
  m_plan.blockFaults.clear();
  m_bytesWritten = 0;
  m_errorCode = 0;
  m_curlError = 0;
  m_lastFailLink.clear();
  m_repairLink.clear();
  m_state = kStateIdle;
  m_finalEventSent = false;
  m_usingFallback = false;
  m_fallbackRecords.clear();
  m_kept = KeptTarget();
  m_plan.wait = NetworkWait();
  m_question.clear();
  PublishProgress(true);
}

// The callback runs with the download lock held; callers such as FinishRun already hold it, so the
// lock is entered again by the same thread here.
void DownloaderCurl::SendEvent(int32_t event, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  if (m_callback) m_callback(event, value1, value2);
}

// Downloading is cleared and the progress published before the end is decided, so readers see the
// run stopped even when no final event follows.
void DownloaderCurl::FinishRun(bool success, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  m_downloading = false;
  PublishProgress(true);
  // A verified target stays held for the owner; anything else is closed.
  if (success && !m_cancel && !m_finalEventSent && m_file.IsOpen()) {
    m_verified = m_file.Release();
  } else {
    CloseFile();
  }
  { std::lock_guard<std::mutex> wake(m_wakeLock); }
  m_wake.notify_all();
  // After Stop the owner has let the run go: no final event.
  if (m_cancel) return;
  // Only the first caller sets the final-event flag and goes on, so when a worker and the
  // dispatcher both end the run, just one event and state count.
  if (m_finalEventSent.exchange(true)) return;
  m_state = success ? kStateFinished : kStateFailed;
  SendEvent(success ? kEventFinished : kEventFailed, value1, value2);
}

void DownloaderCurl::FailRun(int32_t errorCode, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  // The code is kept only when this failure can still be the run's end; a later failure does not
  // overwrite the first one's code.
  if (!m_finalEventSent && !m_cancel) m_errorCode = errorCode;
  FinishRun(false, value1, value2);
}

void DownloaderCurl::DiskFailed(const std::string& what) {
  AutoMutex hold(m_lock);
  // A disk fault after Stop or after the run ended changes nothing.
  if (!m_downloading) return;
  WriteLog("Download_DiskFailed : the target file could not be written (%s): %s.\n", what.c_str(),
           m_item.targetPath.c_str());
  // No mirror is at fault: no range is moved or repaired, every transfer
  // ends now.
  for (auto& entry : m_plan.ranges) entry.second.status = E_Status_StopByDispatch;
  // Both values are cut to their low 32 bits: a 5 GiB size (0x140000000) is sent as 0x40000000,
  // that is 1073741824.
  FailRun(static_cast<int32_t>(DownloadError::DownloadExeError),
          static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
          static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
}

// An id no longer in the table is ignored; each mirror record keeps only the first fault reported
// for its URL, in all three lists.
void DownloaderCurl::OnRangeFault(int32_t id, const std::string& fault) {
  AutoMutex hold(m_lock);
  auto found = m_plan.ranges.find(id);
  if (found == m_plan.ranges.end()) return;
  const std::string url = found->second.url;
  WriteLog("Download_RangeAnswer : ID(%d), %s, url(%s).\n", static_cast<int>(id), fault.c_str(),
           url.c_str());
  // The mirror's records say why.
  auto mark = [&](MirrorRecord& mirror) {
    if (mirror.url == url && mirror.rangeFault.empty()) mirror.rangeFault = fault;
  };
  for (MirrorRecord& mirror : m_vecUrlCfg) mark(mirror);
  for (MirrorRecord& mirror : m_allUrls) mark(mirror);
  mark(m_fallback);
}

// Nothing is joined here; the ranges marked stopped and the wake below let the threads end on
// their own, while the size and count drop to zero so readers see 0 of 0.
HResult DownloaderCurl::Stop() {
  {
    AutoMutex hold(m_lock);
    m_cancel = true;
    m_downloading = false;
    CloseFile();
    m_verified.reset();
    for (auto& entry : m_plan.ranges) entry.second.status = E_Status_StopByDispatch;
    m_fileSize = 0;
    m_bytesWritten = 0;
    PublishProgress(true);
  }
  { std::lock_guard<std::mutex> wake(m_wakeLock); }
  m_wake.notify_all();
  return kS_OK;
}

// ---------------------------------------------------------------------------
// Queries.

bool DownloaderCurl::IsDownloading() { return m_downloading; }

HResult DownloaderCurl::SetCallback(const DownloadCallback& callback) {
  // An empty callback is refused, and the one set before stays.
  if (!callback) return kE_POINTER;
  AutoMutex hold(m_lock);
  m_callback = callback;
  return kS_OK;
}

std::shared_ptr<const ProgressSnapshot> DownloaderCurl::Progress() {
  // Asked for by a window while it paints: it never waits for the
  // transfers, which hold the lock while they write.
  return m_progress.Latest();
}

void DownloaderCurl::PublishProgress(bool force) {
  AutoMutex hold(m_lock);
  const uint32_t now = GetTickCount32();
  // Unless forced, Due throttles publishing; the snapshot copies the whole range table under the
  // lock, so readers never see it change.
  if (!m_progress.Due(now, force)) return;
  ProgressSnapshot snapshot;
  snapshot.initialRanges = m_initialRanges;
  snapshot.fileSize = m_fileSize;
  snapshot.bytesWritten = m_bytesWritten;
  snapshot.ranges = m_plan.ranges;
  snapshot.waitingForNetwork = m_plan.wait.waiting;
  m_progress.Publish(std::move(snapshot), now);
}

int32_t DownloaderCurl::GetState() { return m_state; }

bool DownloaderCurl::IsUsingFallback() {
  AutoMutex hold(m_lock);
  return m_usingFallback;
}

int32_t DownloaderCurl::GetErrorCode() { return m_errorCode; }

std::string DownloaderCurl::GetErrorText() { return DownloadErrorName(m_errorCode.load()); }

std::string DownloaderCurl::GetLastFailLink() {
  AutoMutex hold(m_lock);
  return m_lastFailLink;
}

std::string DownloaderCurl::GetRepairLink() {
  AutoMutex hold(m_lock);
  return m_repairLink;
}

int32_t DownloaderCurl::GetCurlError() {
  AutoMutex hold(m_lock);
  return m_curlError;
}

void DownloaderCurl::GetAllUrlInfo(std::vector<MirrorRecord>& mirrors) {
  AutoMutex hold(m_lock);
  mirrors = m_allUrls;
}

void DownloaderCurl::GetUsedUrls(std::vector<MirrorRecord>& mirrors) {
  AutoMutex hold(m_lock);
  mirrors = m_vecUrlCfg;
}

std::unique_ptr<IReadAtSource> DownloaderCurl::TakeVerifiedFile() {
  std::unique_ptr<HeldFile> file;
  {
    AutoMutex hold(m_lock);
    // Moving it out under the lock means a second call gets null.
    file = std::move(m_verified);
  }
  if (!file) return nullptr;
  // The file verified through this handle, which no other writer could
  // share since it was opened: what is handed over is what was verified,
  // without reading it once more.
  WriteLog("Download_TakeVerifiedFile : %s.\n", "succeed");
  return file;
}

void DownloaderCurl::GetFallbackRecords(std::vector<FallbackUseRecord>& records) {
  AutoMutex hold(m_lock);
  records = m_fallbackRecords;
}

// The caller holds the lock; a range with start 0 and pos 3072 adds 3.0, and ended ranges still
// count.
double DownloaderCurl::FallbackKBLocked() const {
  double kilobytes = 0;
  for (const auto& entry : m_plan.ranges) {
    const RangeItem& range = entry.second;
    if (IsFallbackUrl(range.url))
      kilobytes += static_cast<double>(range.pos - range.start) / 1024.0;
  }
  return kilobytes;
}

double DownloaderCurl::GetFallbackKB() {
  AutoMutex hold(m_lock);
  return FallbackKBLocked();
}

void DownloaderCurl::GetUrlSizes(std::vector<UrlSizeRecord>& sizes) {
  AutoMutex hold(m_lock);
  sizes.clear();
  for (const MirrorRecord& mirror : m_vecUrlCfg) {
    // Mirrors without a host are skipped; other ranges are matched by the host appearing anywhere
    // in their URL, and the sum is truncated, so 2.9 KB is reported as 2.
    if (mirror.host.empty()) continue;
    double kilobytes = 0;
    if (IsFallbackUrl(mirror.host)) {
      kilobytes = FallbackKBLocked();
    } else {
      for (const auto& entry : m_plan.ranges) {
        const RangeItem& range = entry.second;
        if (range.url.find(mirror.host) != std::string::npos)
          kilobytes += static_cast<double>(range.pos - range.start) / 1024.0;
      }
    }
    sizes.push_back(UrlSizeRecord{mirror.host, static_cast<int64_t>(kilobytes)});
  }
}
