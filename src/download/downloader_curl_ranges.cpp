// DownloaderCurl's ranges: cutting the file into ranges, each range's
// transfer on a worker thread, and the bytes they hand over, written to the
// target.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "download/descriptor.h"
#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/fetch_plan.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "download/range_chunk.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/md5.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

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
  m_plan.ranges.clear();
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
    m_plan.ranges[range.id] = range;
    BeginDownloadItem(m_plan.ranges[range.id]);
  }
  PublishProgress(true);
  m_threads.StartDispatcher([this] { Dispatch(); });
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
  m_threads.ReapEnded();
  range.thread = ++m_threadCounter;
  const uint32_t key = range.thread;
  m_threads.StartWorker(key, [this, key, id = range.id, t = std::move(transfer)]() mutable {
    WorkerThread(key, id, std::move(t));
  });
  WriteLog("Download_BeginDownloadItem : id(%d) thread(%d).\n", range.id,
           static_cast<int>(range.thread));
  return kS_OK;
}

void DownloaderCurl::WorkerThread(uint32_t key, int32_t id,
                                  std::unique_ptr<IRangeTransfer> transfer) {
  const int result = transfer->Perform();
  {
    AutoMutex hold(m_lock);
    auto found = m_plan.ranges.find(id);
    if (found != m_plan.ranges.end()) {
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
    PublishProgress(true);
  }
  transfer.reset();
  CheckFinish(id);
  {
    AutoMutex hold(m_lock);
    auto found = m_plan.ranges.find(id);
    const int32_t status =
        found != m_plan.ranges.end() ? found->second.status : E_Status_StopByDispatch;
    if (result != CURLE_OK && status != E_Status_StopByDispatch) {
      WriteLog("Download_Internal ERROR ID(%d), Result(%d).\n", id, result);
    } else {
      WriteLog("Download_Internal Finish (%d).\n", id);
    }
  }
  m_threads.WorkerEnded(key);
}

size_t DownloaderCurl::OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes) {
  AutoMutex hold(m_lock);
  auto found = m_plan.ranges.find(id);
  if (found == m_plan.ranges.end()) return 0;
  RangeItem& range = found->second;
  const ChunkFit fit = FitChunk(range.pos, range.end, offset, bytes);
  // A stream ahead of the position would leave a gap: end the transfer.
  if (fit.gap) return 0;
  size_t written = 0;
  if (fit.take > 0) {
    written = WriteAt(range.id, data + fit.skip, fit.take, range.pos);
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
  // Published with the range's new position, so that the snapshot's byte
  // count is what its rows hold.
  PublishProgress(false);
  // A short count makes the transfer end: the range is full, or the run no
  // longer writes.
  return fit.skip + written;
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
  SendEvent(kEventProgress, static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
            static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
  return written;
}

bool DownloaderCurl::ShouldAbortRange(int32_t id) {
  if (m_cancel) return true;
  AutoMutex hold(m_lock);
  auto found = m_plan.ranges.find(id);
  if (found == m_plan.ranges.end()) return true;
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
