// DownloaderCurl: starts, the descriptor thread, the ranges and their worker
// threads, the write path, Stop and the queries.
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

DownloaderCurl::DownloaderCurl(DownloaderNetwork network) : m_network(std::move(network)) {
  EnsureCurlGlobalInit();
}

DownloaderCurl::~DownloaderCurl() { StopAndJoin(); }

bool CreateDownloader(IDownloader** downloader) {
  if (downloader == nullptr) return false;
  *downloader = new (std::nothrow) DownloaderCurl();
  return *downloader != nullptr;
}

void DownloaderCurl::StopAndJoin() {
  Stop();
  JoinThreads();
}

void DownloaderCurl::JoinThreads() {
  // Joining may let a thread start another (the descriptor thread starts
  // the dispatcher, workers start repairs), so collect until none is left.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> hold(m_threadLock);
      if (m_descriptorThread.joinable()) threads.push_back(std::move(m_descriptorThread));
      if (m_dispatchThread.joinable()) threads.push_back(std::move(m_dispatchThread));
      for (auto& worker : m_workers) threads.push_back(std::move(worker.second));
      m_workers.clear();
      m_endedWorkers.clear();
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) {
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }
}

void DownloaderCurl::ReapWorkers() {
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> hold(m_threadLock);
    for (uint32_t key : m_endedWorkers) {
      auto found = m_workers.find(key);
      if (found == m_workers.end()) continue;
      ended.push_back(std::move(found->second));
      m_workers.erase(found);
    }
    m_endedWorkers.clear();
  }
  // Each has nothing left to do but return: joining waits for no lock.
  for (std::thread& thread : ended) thread.join();
}

void DownloaderCurl::PrepareStart() {
  bool running = false;
  {
    std::lock_guard<std::mutex> hold(m_threadLock);
    running = m_descriptorThread.joinable() || m_dispatchThread.joinable() || !m_workers.empty();
  }
  if (running) {
    Stop();
    JoinThreads();
  }
}

void DownloaderCurl::ResetState() {
  AutoMutex hold(m_lock);
  m_verified.reset();  // an earlier run's file is not this run's
  m_cancel = false;
  m_downloading = false;
  m_repairRequested = false;
  m_repairPasses = 0;
  m_blockFaults.clear();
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
  m_wait = NetworkWait();
  m_question.clear();
}

void DownloaderCurl::SendEvent(int32_t event, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  if (m_callback) m_callback(event, value1, value2);
}

void DownloaderCurl::FinishRun(bool success, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  m_downloading = false;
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
  if (m_finalEventSent.exchange(true)) return;
  m_state = success ? kStateFinished : kStateFailed;
  SendEvent(success ? kEventFinished : kEventFailed, value1, value2);
}

void DownloaderCurl::FailRun(int32_t errorCode, intptr_t value1, intptr_t value2) {
  AutoMutex hold(m_lock);
  if (!m_finalEventSent && !m_cancel) m_errorCode = errorCode;
  FinishRun(false, value1, value2);
}

void DownloaderCurl::DiskFailed(const std::string& what) {
  AutoMutex hold(m_lock);
  if (!m_downloading) return;
  WriteLog("Download_DiskFailed : the target file could not be written (%s): %s.\n", what.c_str(),
           m_item.targetPath.c_str());
  // No mirror is at fault: no range is moved or repaired, every transfer
  // ends now.
  for (auto& entry : m_ranges) entry.second.status = E_Status_StopByDispatch;
  FailRun(static_cast<int32_t>(DownloadError::DownloadExeError),
          static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
          static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
}

void DownloaderCurl::OnRangeFault(int32_t id, const std::string& fault) {
  AutoMutex hold(m_lock);
  auto found = m_ranges.find(id);
  if (found == m_ranges.end()) return;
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

// ---------------------------------------------------------------------------
// Starts and the descriptor.

std::wstring IDownloader::NarrowTargetToWide(const std::string& target) {
  return AnsiToWide(target);
}

HResult DownloaderCurl::StartFromText(const char* text, size_t length, const std::wstring& target) {
  PrepareStart();
  ResetState();
  {
    AutoMutex hold(m_lock);
    m_targetPath = target;
  }
  // The text is copied: the caller's buffer need not outlive the call.
  std::string copy;
  bool hasText = text != nullptr;
  if (hasText) copy.assign(text, strnlen(text, length));
  m_downloading = true;
  std::lock_guard<std::mutex> hold(m_threadLock);
  m_descriptorThread = std::thread([this, hasText, copy = std::move(copy)]() mutable {
    DescriptorThread(hasText ? std::move(copy) : std::string(1, '\0'));
  });
  return kS_OK;
}

void DownloaderCurl::DescriptorThread(std::string text) {
  // A single NUL stands for a null text.
  const bool isNull = text.size() == 1 && text[0] == '\0';
  const HResult result = ReadDescriptorText(isNull ? nullptr : text.c_str(), text.size());
  if (result == kS_OK) {
    WriteLog("Download_Thread_Download_Cfg : succeed.\n");
  } else {
    WriteLog("Download_Thread_Download_Cfg : failed.\n");
    WriteLog("Download_Thread_Download_Cfg : error.\n");
  }
}

HResult DownloaderCurl::LoadDescriptorText(const char* text, size_t length) {
  ResetState();
  m_downloading = true;
  return ReadDescriptorText(text, length);
}

HResult DownloaderCurl::ReadDescriptorText(const char* text, size_t length) {
  HResult result = kE_FAIL;
  if (text != nullptr) {
    std::shared_ptr<IXMLParse> xml;
    if (CreateXMLParse(xml) != kS_OK || !xml || !xml->LoadXmlText(text, length)) {
      m_errorCode = static_cast<int32_t>(DownloadError::ConfigLoadError);
      result = kE_INVALIDARG;
    } else {
      std::wstring target;
      {
        AutoMutex hold(m_lock);
        target = m_targetPath;
      }
      result = LoadConfig(xml, target);
    }
  }
  if (result < 0) FinishRun(false, 0, 0);
  return result;
}

HResult DownloaderCurl::LoadConfig(const std::shared_ptr<IXMLParse>& xml,
                                   const std::wstring& target) {
  if (!xml) {
    m_errorCode = static_cast<int32_t>(DownloadError::ConfigLoadError);
    return kE_INVALIDARG;
  }
  DownloadItem item;
  item.targetPath = WideToAnsi(target);  // the log's text of it
  {
    AutoMutex hold(m_lock);
    m_targetPath = target;
  }
  const DownloadError read = LoadDescriptor(*xml, item);
  if (read != DownloadError::NoError) {
    m_errorCode = static_cast<int32_t>(read);
    if (read == DownloadError::ConfigLoadVersionError ||
        read == DownloadError::NeedUpdateDownload) {
      m_state = kStateVersionRejected;
    }
    return kE_ABORT;
  }

  // A file there from an earlier run is held from here on and read back
  // once, block by block, against the descriptor's digests: complete, it is
  // not fetched again; of the right length, its verified blocks and the
  // written bytes of the others are kept and only the rest fetched
  // (kept_target.h). A missing one is made only once the ranges start.
  std::string openError;
  std::unique_ptr<HeldFile> held = HeldFile::OpenForWriting(target, openError, false);
  KeptTarget kept;
  bool present = false;
  if (held && held->Size() == item.FileSize()) {
    if (BlockDigestsFit(item.FileSize(), kDigestBlockSize, item.blockDigests)) {
      // The block digests decide, as they do for the finished download.
      if (!ReadKeptTarget(*held, kDigestBlockSize, item.blockDigests, kept)) kept = KeptTarget();
      present = !kept.verified.empty() && kept.toFetch.empty();
    } else {
      std::string whole;
      present = SourceDigestText(*held, whole) && whole == item.wholeDigest;
    }
  }
  {
    AutoMutex hold(m_lock);
    if (m_cancel) return kE_ABORT;
    m_file.Adopt(std::move(held));
    m_kept = present ? KeptTarget() : kept;
  }
  if (present) {
    {
      AutoMutex hold(m_lock);
      m_item = item;
    }
    m_errorCode = static_cast<int32_t>(DownloadError::NoNeedDownload);
    FinishRun(true, 0, 1);
    return kS_OK;
  }
  return BeginDownload(item);
}

HResult DownloaderCurl::BeginDownload(const DownloadItem& item) {
  {
    AutoMutex hold(m_lock);
    m_item = item;
    m_fileSize = item.FileSize();
  }
  DownloadItem surveyed = item;
  if (CheckDownload(surveyed) != kS_OK) {
    WriteLog("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n");
    m_state = kStateFailed;
    m_errorCode = static_cast<int32_t>(DownloadError::DownloadCheckUrlError);
    return kE_FAIL;
  }

  AutoMutex hold(m_lock);
  m_item.threadsPerMirror = surveyed.threadsPerMirror;
  // Stopped while the mirrors were surveyed: the target is left alone.
  if (m_cancel) return kE_ABORT;
  m_fileSize = 0;
  m_bytesWritten = 0;
  m_fileSize = m_item.FileSize();
  // The target, held since the descriptor was read (or opened now), keeps
  // what an earlier run wrote there; without anything kept it is written
  // from the start.
  const bool resume = m_file.IsOpen() && m_kept.verified.size() == m_item.blockDigests.size() &&
                      KeptBytes(m_fileSize, m_kept.toFetch) > 0;
  if (!resume) m_kept = KeptTarget();
  std::string openError;
  bool opened = m_file.IsOpen() || m_file.Open(m_targetPath, openError);
  if (opened && !resume && !m_file.SetLength(0, openError)) {
    CloseFile();
    opened = false;
  }
  // A fresh target gets its full length at once, so that whatever a run
  // that ends early (a crash, a closed setup) leaves has the package's size
  // and the next run keeps what it wrote. Where the length is refused (a
  // full disk) the file grows as the ranges write, and the refusal comes
  // with the first write that does not fit.
  std::string lengthError;
  if (opened && !resume && !m_file.Reserve(m_fileSize, lengthError)) {
    WriteLog("Download_BeginDownload : the target keeps growing as written (%s).\n",
             lengthError.c_str());
    m_file.Reserve(0, lengthError);
  }
  m_streamed.Reset(m_fileSize, kDigestBlockSize, m_item.blockDigests);
  if (resume) {
    const uint64_t keptBytes = KeptBytes(m_fileSize, m_kept.toFetch);
    uint64_t verifiedBytes = 0;
    for (size_t k = 0; k < m_kept.verified.size(); ++k) {
      if (!m_kept.verified[k]) continue;
      m_streamed.MarkGood(k);
      verifiedBytes += std::min<uint64_t>(kDigestBlockSize, m_fileSize - k * kDigestBlockSize);
    }
    WriteLog(
        "Download_Resume : %d of %d blocks verified in the target and kept, %lld bytes to "
        "fetch.\n",
        static_cast<int>(std::count(m_kept.verified.begin(), m_kept.verified.end(), true)),
        static_cast<int>(m_kept.verified.size()), static_cast<long long>(m_fileSize - keptBytes));
    if (keptBytes > verifiedBytes) {
      WriteLog(
          "Download_Resume : %lld bytes written in the other blocks are kept for their digests "
          "to decide.\n",
          static_cast<long long>(keptBytes - verifiedBytes));
    }
  }
  WriteLog("Download_BeginDownload : OpenFile(%d), Mutex(%d), File(%s).\n", opened ? 1 : 0, 1,
           m_item.targetPath.c_str());
  if (!opened) {
    WriteLog("Download_BeginDownload : %s.\n", openError.c_str());
    // Nothing could be written: fail now rather than after every range.
    WriteLog("Download_BeginDownload : cannot open the target for writing.\n");
    m_errorCode = static_cast<int32_t>(DownloadError::DownloadExeError);
    return kE_FAIL;
  }
  return InitDownload();
}

// ---------------------------------------------------------------------------
// Ranges and their transfers.

HResult DownloaderCurl::InitDownload() {
  AutoMutex hold(m_lock);
  if (m_cancel) return kE_ABORT;
  const size_t mirrors = m_vecUrlCfg.size();
  if (mirrors < 1) {
    m_errorCode = static_cast<int32_t>(DownloadError::DownloadUrlCountError);
    return kE_INVALIDARG;
  }
  m_bytesWritten = 0;
  const int32_t perMirror = m_item.threadsPerMirror >= 1 && m_item.threadsPerMirror <= 10
                                ? m_item.threadsPerMirror
                                : kDefaultThreadsPerMirror;
  const int32_t count = static_cast<int32_t>(mirrors) * perMirror;
  m_initialRanges = count;
  m_ranges.clear();
  m_downloading = true;
  // Kept bytes count as written: the progress goes on from them.
  m_bytesWritten = KeptBytes(m_fileSize, m_kept.toFetch);
  const std::vector<FetchSpan> spans = PlanFetchSpans(m_fileSize, m_kept.toFetch, count);
  const uint32_t now = GetTickCount32();
  for (size_t i = 0; i < spans.size(); ++i) {
    RangeItem range;
    range.id = static_cast<int32_t>(i);
    range.url = m_vecUrlCfg[i % mirrors].url;
    range.start = range.pos = spans[i].first;
    range.end = spans[i].last;
    range.lastDataTick = range.createTick = now;
    m_ranges[range.id] = range;
    BeginDownloadItem(m_ranges[range.id]);
  }
  PublishProgress(true);
  {
    std::lock_guard<std::mutex> threads(m_threadLock);
    m_dispatchThread = std::thread([this] { Dispatch(); });
  }
  WriteLog("Download_InitDownload : start download dispatch, thread(%d).\n", 1);
  return kS_OK;
}

ProxySettings DownloaderCurl::Proxy() {
  AutoMutex hold(m_lock);
  return m_proxy;
}

HResult DownloaderCurl::BeginDownloadItem(RangeItem& range) {
  AutoMutex hold(m_lock);
  RangeRequest request;
  request.id = range.id;
  request.url = range.url;
  request.first = range.start;
  request.last = range.end;
  request.ranged = range.end >= 0 && range.end <= 0xFFFFFFFFll &&
                   range.end <= static_cast<int64_t>(m_item.FileSize());
  request.proxy = m_proxy;
  std::unique_ptr<IRangeTransfer> transfer = m_network.transfer
                                                 ? m_network.transfer(request, m_sink)
                                                 : CreateCurlRangeTransfer(request, m_sink);
  if (!transfer) {
    // No thread will ever end it: failed now, so the dispatcher moves it on.
    range.transfer = nullptr;
    range.transferResult = CURLE_FAILED_INIT;
    range.status = E_Status_Fail;
    range.endTick = GetTickCount32();
    return kE_FAIL;
  }
  range.transfer = transfer.get();
  range.transferResult = 0;
  range.status = E_Status_Runing;
  ReapWorkers();
  range.thread = ++m_threadCounter;
  {
    std::lock_guard<std::mutex> threads(m_threadLock);
    const uint32_t key = range.thread;
    m_workers[key] = std::thread([this, key, id = range.id, t = std::move(transfer)]() mutable {
      WorkerThread(key, id, std::move(t));
    });
  }
  WriteLog("Download_BeginDownloadItem : id(%d) thread(%d).\n", range.id,
           static_cast<int>(range.thread));
  return kS_OK;
}

void DownloaderCurl::WorkerThread(uint32_t key, int32_t id,
                                  std::unique_ptr<IRangeTransfer> transfer) {
  const int result = transfer->Perform();
  {
    AutoMutex hold(m_lock);
    auto found = m_ranges.find(id);
    if (found != m_ranges.end()) {
      RangeItem& range = found->second;
      range.transferResult = result;
      range.endTick = GetTickCount32();
      if (range.status == E_Status_Runing) {
        // A transfer that ended cleanly before its range was full (a server
        // that closed early without announcing a length) has failed: the
        // dispatcher continues the rest elsewhere. One that holds every byte
        // of its range is complete, also when it was ended by the cut at the
        // range's end (an answer longer than the range, a split that moved
        // the end): nothing of it is left for anyone to wait for.
        const bool complete = range.pos >= range.end + 1;
        if (complete) {
          range.status = result == CURLE_OK ? E_Status_Succeed : E_Status_StopByDispatch;
        } else {
          range.status = E_Status_Fail;
        }
      }
      range.transfer = nullptr;
    }
  }
  transfer.reset();
  CheckFinish(id);
  {
    AutoMutex hold(m_lock);
    auto found = m_ranges.find(id);
    const int32_t status = found != m_ranges.end() ? found->second.status : E_Status_StopByDispatch;
    if (result != CURLE_OK && status != E_Status_StopByDispatch) {
      WriteLog("Download_Internal ERROR ID(%d), Result(%d).\n", id, result);
    } else {
      WriteLog("Download_Internal Finish (%d).\n", id);
    }
  }
  std::lock_guard<std::mutex> hold(m_threadLock);
  m_endedWorkers.push_back(key);
}

size_t DownloaderCurl::OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes) {
  AutoMutex hold(m_lock);
  auto found = m_ranges.find(id);
  if (found == m_ranges.end()) return 0;
  RangeItem& range = found->second;
  size_t consumed = 0;
  // Bytes before the range's position (an answer to a request without a
  // Range header starts at the file's first byte) are passed over.
  if (offset < range.pos) {
    const uint64_t before = static_cast<uint64_t>(range.pos - offset);
    consumed = static_cast<size_t>(std::min<uint64_t>(before, bytes));
  }
  // A stream ahead of the position would leave a gap: end the transfer.
  if (offset + static_cast<int64_t>(consumed) > range.pos) return 0;
  size_t take = bytes - consumed;
  const int64_t room = range.end - range.pos + 1;
  if (room <= 0) {
    take = 0;
  } else if (static_cast<uint64_t>(take) > static_cast<uint64_t>(room)) {
    take = static_cast<size_t>(room);
  }
  size_t written = 0;
  if (take > 0) {
    written = WriteAt(range.id, data + consumed, take, range.pos);
    range.pos += static_cast<int64_t>(written);
    // A block these bytes completed bad is fetched again now; the planner
    // sees the range's position past them, so it knows who wrote the block.
    RepairFoundBlocks();
  }
  const uint32_t now = GetTickCount32();
  const uint32_t elapsed = now - range.lastDataTick;
  if (elapsed != 0) {
    range.speed = static_cast<uint32_t>(static_cast<uint32_t>(bytes) * 1000u / elapsed);
    range.lastDataTick = now;
  }
  // A short count makes the transfer end: the range is full, or the run no
  // longer writes.
  return consumed + written;
}

size_t DownloaderCurl::WriteAt(int32_t rangeId, const char* data, size_t bytes, int64_t offset) {
  if (!m_downloading || !m_file.IsOpen()) return 0;
  std::string error;
  if (!m_file.WriteAt(offset, data, bytes, error)) {
    WriteLog("Download_WriteAt : disk write failed, ID(%d), offset(%lld), bytes(%lld), %s.\n",
             static_cast<int>(rangeId), static_cast<long long>(offset),
             static_cast<long long>(bytes), error.c_str());
    DiskFailed("write");
    return 0;
  }
  // Counted and hashed only once the system has taken every byte.
  const size_t written = bytes;
  m_streamed.OnWrite(rangeId, offset, data, written);
  m_bytesWritten = std::min<uint64_t>(m_bytesWritten + written, m_fileSize);
  PublishProgress(false);
  SendEvent(kEventProgress, static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
            static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
  return written;
}

bool DownloaderCurl::ShouldAbortRange(int32_t id) {
  if (m_cancel) return true;
  AutoMutex hold(m_lock);
  auto found = m_ranges.find(id);
  if (found == m_ranges.end()) return true;
  const int32_t status = found->second.status;
  return status == E_Status_StopByDispatch || status == E_Status_Fail;
}

int DownloaderCurl::CloseFile() {
  AutoMutex hold(m_lock);
  WriteLog("Download_CloseFile.\n");
  if (!m_file.IsOpen()) return 0;
  const int result = m_file.Close();
  WriteLog("CloseFile %d.\n", result);
  return result;
}

HResult DownloaderCurl::Stop() {
  {
    AutoMutex hold(m_lock);
    m_cancel = true;
    m_downloading = false;
    CloseFile();
    m_verified.reset();
    for (auto& entry : m_ranges) entry.second.status = E_Status_StopByDispatch;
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
  if (!callback) return kE_POINTER;
  AutoMutex hold(m_lock);
  m_callback = callback;
  return kS_OK;
}

HResult DownloaderCurl::GetProgress(ProgressSnapshot& snapshot) {
  // Asked for by a window while it paints: it never waits for the transfers,
  // which hold the lock while they write. When the lock is busy, the copy
  // the writers publish answers (at most kProgressPublishMs old).
  std::unique_lock<DownloadLock> hold(m_lock, std::try_to_lock);
  if (hold.owns_lock()) PublishProgress(true);
  std::lock_guard<std::mutex> published(m_publishedLock);
  snapshot = m_published;
  return kS_OK;
}

void DownloaderCurl::PublishProgress(bool force) {
  AutoMutex hold(m_lock);
  const uint32_t now = GetTickCount32();
  if (!force && now - m_publishedTick < kProgressPublishMs) return;
  std::lock_guard<std::mutex> published(m_publishedLock);
  m_published.initialRanges = m_initialRanges;
  m_published.fileSize = m_fileSize;
  m_published.bytesWritten = m_bytesWritten;
  m_published.ranges = m_ranges;
  m_published.waitingForNetwork = m_wait.waiting;
  m_publishedTick = now;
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

double DownloaderCurl::FallbackKBLocked() const {
  double kilobytes = 0;
  for (const auto& entry : m_ranges) {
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
    if (mirror.host.empty()) continue;
    double kilobytes = 0;
    if (IsFallbackUrl(mirror.host)) {
      kilobytes = FallbackKBLocked();
    } else {
      for (const auto& entry : m_ranges) {
        const RangeItem& range = entry.second;
        if (range.url.find(mirror.host) != std::string::npos)
          kilobytes += static_cast<double>(range.pos - range.start) / 1024.0;
      }
    }
    sizes.push_back(UrlSizeRecord{mirror.host, static_cast<int64_t>(kilobytes)});
  }
}
