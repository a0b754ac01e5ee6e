// DownloaderCurl: verification of the finished file against the descriptor's
// digests, and the application of the planner's answers (repairs, moved and
// split ranges, the end of the run).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

namespace {

intptr_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

void DownloaderCurl::CheckFinish(int32_t rangeId) {
  WriteLog("Download_CheckFinish.\n");
  AutoMutex hold(m_lock);
  auto found = m_ranges.find(rangeId);
  if (found != m_ranges.end()) {
    SendEvent(kEventRangeEnded, rangeId, reinterpret_cast<intptr_t>(&found->second));
  }
  for (const auto& entry : m_ranges) {
    if (entry.second.transfer != nullptr) {
      WriteLog("Download_CheckFinish : continue. now wait (%d).\n", entry.first);
      ReadBackSettledBlocks();
      return;
    }
  }
  if (!m_downloading) return;
  VerifyAndDecide(true, false);
}

VerificationResult DownloaderCurl::CheckHash() {
  AutoMutex hold(m_lock);
  VerificationResult result;
  const std::string& target = m_item.targetPath;
  // Bytes that never reached the file cannot be vouched for by any digest.
  std::string flushError;
  if (!m_file.Flush(flushError)) {
    WriteLog("Download_CheckHash : disk write failed, %s: %s.\n", flushError.c_str(),
             target.c_str());
    result.kind = VerificationResult::Kind::kFlushFailed;
    return result;
  }
  // Read through the held handle the ranges wrote through: no other writer
  // can have changed the file, and nothing is reopened by name.
  const IReadAtSource* file = m_file.Source();
  if (file == nullptr) {
    result.kind = VerificationResult::Kind::kUnreadable;
    return result;
  }
  // The digests taken while the ranges wrote hold only for a file of the
  // expected length.
  const bool streamed = m_streamed.Enabled() && file->Size() == m_fileSize;
  if (streamed && m_streamed.AllGood()) return result;
  // The target has its full length from the start: bytes no range has
  // written yet (a failed range's rest, for the dispatcher to move) make it
  // incomplete, as a short file was, not bad.
  if (!AllBytesWritten()) {
    result.kind = VerificationResult::Kind::kWrongLength;
    return result;
  }
  // Without them the file is read once: the block digests decide where the
  // descriptor's list fits the file (each byte digested once), the whole
  // digest only where it does not. With them only the blocks they cannot
  // vouch for are read back.
  std::vector<bool>& good = result.goodBlocks;
  if (!streamed) {
    if (!BlockDigestsFit(file->Size(), kDigestBlockSize, m_item.blockDigests) ||
        file->Size() != m_fileSize) {
      std::string whole;
      if (!SourceDigestText(*file, whole)) {
        result.kind = VerificationResult::Kind::kUnreadable;
        return result;
      }
      if (whole != m_item.wholeDigest) result.kind = VerificationResult::Kind::kWrongLength;
      return result;
    }
    if (!ReadBlockMatches(*file, kDigestBlockSize, m_item.blockDigests, good)) {
      result.kind = VerificationResult::Kind::kUnreadable;
      return result;
    }
  } else {
    // Only the blocks the streamed digests cannot vouch for are read back.
    std::vector<char> buffer;
    for (size_t k = 0; k < m_streamed.BlockCount(); ++k) {
      const StreamedBlockDigests::Result block = m_streamed.BlockResult(k);
      if (block != StreamedBlockDigests::Result::kUnknown) {
        good.push_back(block == StreamedBlockDigests::Result::kGood);
        continue;
      }
      const uint64_t offset = k * kDigestBlockSize;
      const uint64_t length = std::min<uint64_t>(kDigestBlockSize, m_fileSize - offset);
      std::string text;
      if (!RangeDigestText(*file, offset, length, buffer, text)) {
        result.kind = VerificationResult::Kind::kUnreadable;
        return result;
      }
      good.push_back(text == m_item.blockDigests[k]);
    }
  }
  // A file whose whole digest differs while every block matches counts as
  // verified.
  if (std::find(good.begin(), good.end(), false) != good.end())
    result.kind = VerificationResult::Kind::kBadBlocks;
  return result;
}

bool DownloaderCurl::AllBytesWritten() const {
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& entry : m_ranges) {
    const RangeItem& range = entry.second;
    const int64_t written = std::min(range.pos, range.end + 1);
    if (written > range.start) spans.emplace_back(range.start, written);
  }
  AppendKeptSpans(spans);
  std::sort(spans.begin(), spans.end());
  int64_t covered = 0;
  for (const auto& span : spans) {
    if (span.first > covered) break;
    covered = std::max(covered, span.second);
  }
  return covered >= static_cast<int64_t>(m_fileSize);
}

void DownloaderCurl::AppendKeptSpans(std::vector<std::pair<int64_t, int64_t>>& spans) const {
  if (m_kept.toFetch.empty()) return;
  int64_t from = 0;
  for (const FetchSpan& span : m_kept.toFetch) {
    if (span.first > from) spans.emplace_back(from, span.first);
    from = span.last + 1;
  }
  if (from < static_cast<int64_t>(m_fileSize)) spans.emplace_back(from, m_fileSize);
}

void DownloaderCurl::RepairFoundBlocks() {
  AutoMutex hold(m_lock);
  const std::vector<size_t> blocks = m_streamed.TakeNewlyBad();
  if (blocks.empty() || !m_downloading) return;
  // A bad block is known bad whether or not its bytes reached the disk: its
  // repair need not wait for the other transfers. Whether the file verifies
  // is still decided once the last transfer has ended.
  RangePlanner planner(Situation());
  ApplyPlan(planner.RepairFoundBlocks(blocks), false);
}

void DownloaderCurl::ReadBackSettledBlocks() {
  AutoMutex hold(m_lock);
  if (!m_downloading || !m_streamed.Enabled() ||
      m_item.blockDigests.size() != m_streamed.BlockCount())
    return;
  // The spans the ranges have written, by start.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& entry : m_ranges) {
    if (entry.second.pos > entry.second.start)
      spans.emplace_back(entry.second.start, entry.second.pos);
  }
  AppendKeptSpans(spans);
  std::sort(spans.begin(), spans.end());
  std::vector<size_t> due;
  for (size_t k = 0; k < m_streamed.BlockCount(); ++k) {
    if (!m_streamed.ReadBackDue(k)) continue;
    const int64_t first = static_cast<int64_t>(k * kDigestBlockSize);
    const int64_t end = std::min<int64_t>(first + static_cast<int64_t>(kDigestBlockSize),
                                          static_cast<int64_t>(m_fileSize));
    int64_t covered = first;
    for (const auto& span : spans) {
      if (span.first > covered) break;
      covered = std::max(covered, span.second);
      if (covered >= end) break;
    }
    if (covered >= end) due.push_back(k);
  }
  if (due.empty()) return;
  // Read through the held handle. A refused write is left to the
  // verification at the end, which fails the run for it.
  std::string error;
  if (!m_file.Flush(error)) return;
  const IReadAtSource* file = m_file.Source();
  if (file == nullptr) return;
  std::vector<char> buffer;
  for (size_t k : due) {
    const uint64_t offset = k * kDigestBlockSize;
    const uint64_t length = std::min<uint64_t>(kDigestBlockSize, m_fileSize - offset);
    std::string text;
    if (!RangeDigestText(*file, offset, length, buffer, text)) return;
    m_streamed.OnReadBack(k, text == m_item.blockDigests[k]);
  }
  RepairFoundBlocks();
}

void DownloaderCurl::VerifyAndDecide(bool repair, bool last) {
  AutoMutex hold(m_lock);
  const VerificationResult result = CheckHash();
  RangePlanner planner(Situation());
  ApplyPlan(planner.AfterVerification(result, repair, last), last);
}

PlanSituation DownloaderCurl::Situation() const {
  PlanSituation situation;
  situation.ranges = m_ranges;
  situation.fileSize = m_fileSize;
  situation.bytesWritten = m_bytesWritten;
  situation.initialRanges = m_initialRanges;
  situation.haveFallback = m_fallback.enabled;
  situation.fallbackUrl = m_fallback.url;
  for (const MirrorRecord& mirror : m_vecUrlCfg) situation.mirrors.push_back(mirror.url);
  situation.blockFaults = m_blockFaults;
  situation.repairRequested = m_repairRequested;
  situation.repairPasses = m_repairPasses;
  situation.now = GetTickCount32();
  situation.wait = m_wait;
  situation.waitLimitMs = m_network.networkWaitLimitMs;
  return situation;
}

bool DownloaderCurl::ApplyPlan(const std::vector<PlanAction>& actions, bool last) {
  AutoMutex hold(m_lock);
  for (const PlanAction& action : actions) {
    switch (action.kind) {
      case PlanAction::Kind::kChangeRange: {
        RangeItem& range = m_ranges[action.id];
        range.end = action.end;
        range.status = action.status;
        if (action.stalled) range.speed = 0;
        break;
      }
      case PlanAction::Kind::kBlockFault:
        m_blockFaults[action.block] = action.fault;
        break;
      case PlanAction::Kind::kStartRange: {
        const RangeItem range = RangePlanner::NewRange(m_ranges, action, GetTickCount32());
        m_ranges[range.id] = range;
        if (action.repair) {
          m_repairRequested = true;
          m_repairLink = action.url;
          WriteLog("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
                   static_cast<int>(action.start), static_cast<int>(action.end), range.id);
        }
        BeginDownloadItem(m_ranges[range.id]);
        break;
      }
      case PlanAction::Kind::kUseFallback:
        m_usingFallback = true;
        if (action.hasRecord) m_fallbackRecords.push_back(action.record);
        break;
      case PlanAction::Kind::kRepairNoMirror:
        WriteLog("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
                 static_cast<int>(action.start), static_cast<int>(action.end));
        m_repairLink.clear();
        break;
      case PlanAction::Kind::kRepairPass:
        ++m_repairPasses;
        m_repairRequested = true;
        break;
      case PlanAction::Kind::kNetworkWait: {
        const NetworkWait before = m_wait;
        m_wait = action.wait;
        const uint32_t waited = GetTickCount32() - before.since;
        switch (action.waitNews) {
          case PlanAction::WaitNews::kBegins: {
            const auto range = m_ranges.find(action.wait.rangeId);
            WriteLog(
                "Download_WaitForNetwork : every mirror failed, ID(%d), Result(%d); the run "
                "waits for the network.\n",
                static_cast<int>(action.wait.rangeId),
                range != m_ranges.end() ? range->second.transferResult : 0);
            break;
          }
          case PlanAction::WaitNews::kUnanswered:
            if (!action.wait.waiting)
              WriteLog("Download_WaitForNetwork : no mirror answered for %u ms.\n",
                       static_cast<unsigned>(waited));
            break;
          case PlanAction::WaitNews::kBack:
            WriteLog("Download_WaitForNetwork : %s answered after %u ms; the ranges go on.\n",
                     action.url.c_str(), static_cast<unsigned>(waited));
            break;
        }
        PublishProgress(true);
        break;
      }
      case PlanAction::Kind::kAskMirror:
        m_wait = action.wait;
        m_question = action.url;
        WriteLog("Download_WaitForNetwork : asking %s.\n", action.url.c_str());
        break;
      case PlanAction::Kind::kVerify:
        if (m_downloading) VerifyAndDecide(true, false);
        break;
      case PlanAction::Kind::kFinish: {
        WriteLog("Download_CheckFinish : Finish download.\n");
        std::string lost;
        if (!m_file.Flush(lost)) {
          // Bytes were lost on the way to the file.
          WriteLog("Download_CheckHash : disk write failed, close: %s.\n",
                   m_item.targetPath.c_str());
          FailRun(static_cast<int32_t>(DownloadError::DownloadExeError), Low32(m_bytesWritten),
                  Low32(m_fileSize));
          return false;
        }
        FinishRun(true, Low32(m_bytesWritten), Low32(m_fileSize));
        return false;
      }
      case PlanAction::Kind::kFail:
        switch (action.failure) {
          case PlanAction::Failure::kDispatch: {
            // The dispatcher gives up; its last word follows (Dispatch).
            const std::string& url = action.failLink;
            WriteLog("Download_Dispatch : download error fail , ID(%d).\n", action.id);
            m_downloading = false;
            const size_t scheme = url.find("http://");
            const size_t download = url.find("/download/");
            if (scheme != std::string::npos && download != std::string::npos && scheme < download) {
              const std::string link = url.substr(scheme + 7, download - scheme - 7);
              WriteLog("Download_Dispatch link :(%s).\n", link.c_str());
            }
            m_errorCode = static_cast<int32_t>(action.error);
            m_curlError = action.curlError;
            m_lastFailLink = url;
            return false;
          }
          case PlanAction::Failure::kDisk:
            for (auto& entry : m_ranges) entry.second.status = E_Status_StopByDispatch;
            FailRun(static_cast<int32_t>(action.error), Low32(m_bytesWritten), Low32(m_fileSize));
            return false;
          default:
            WriteLog(last ? "Download_Dispatch : CheckHash download failed.\n"
                          : "Download_CheckFinish : verification failed.\n");
            // Nothing any transfer still brings can make the file verify.
            for (auto& entry : m_ranges) {
              if (entry.second.status == E_Status_Runing)
                entry.second.status = E_Status_StopByDispatch;
            }
            // After the dispatcher gave up its own code (16, 19) stands.
            if (!m_finalEventSent && !m_cancel && m_errorCode == 0)
              m_errorCode = static_cast<int32_t>(action.error);
            FinishRun(false, Low32(m_bytesWritten), Low32(m_fileSize));
            return false;
        }
    }
  }
  return true;
}
