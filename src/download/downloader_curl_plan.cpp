// DownloaderCurl applying the planner's answers: the checks when a range ends,
// verification (TargetVerifier) and repairs, and the actions of a plan
// (moved, split and repair ranges, the wait for the network, the run's end).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "download/target_verifier.h"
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
  auto found = m_plan.ranges.find(rangeId);
  if (found != m_plan.ranges.end()) {
    SendEvent(kEventRangeEnded, rangeId, reinterpret_cast<intptr_t>(&found->second));
  }
  for (const auto& entry : m_plan.ranges) {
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
  return TargetVerifier(m_file, m_streamed, m_item, m_fileSize, m_plan.ranges, m_kept).Check();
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
  if (!m_downloading) return;
  if (TargetVerifier(m_file, m_streamed, m_item, m_fileSize, m_plan.ranges, m_kept)
          .ReadBackSettled())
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
  static_cast<PlanState&>(situation) = m_plan;
  situation.fileSize = m_fileSize;
  situation.bytesWritten = m_bytesWritten;
  situation.initialRanges = m_initialRanges;
  situation.haveFallback = m_fallback.enabled;
  situation.fallbackUrl = m_fallback.url;
  for (const MirrorRecord& mirror : m_vecUrlCfg) situation.mirrors.push_back(mirror.url);
  situation.now = GetTickCount32();
  situation.waitLimitMs = m_network.networkWaitLimitMs;
  return situation;
}

bool DownloaderCurl::ApplyPlan(const std::vector<PlanAction>& actions, bool last) {
  AutoMutex hold(m_lock);
  bool goesOn = true;
  for (size_t i = 0; i < actions.size() && goesOn; ++i) goesOn = ApplyAction(actions[i], last);
  // Readers see the table as the plan left it, whichever way it ended.
  PublishProgress(true);
  return goesOn;
}

bool DownloaderCurl::ApplyAction(const PlanAction& action, bool last) {
  const NetworkWait before = m_plan.wait;
  // The change to the table and the counters, as the planner made it to
  // its own copy; what follows is what only the engine does.
  RangeItem* started = m_plan.Apply(action, GetTickCount32());
  switch (action.kind) {
    case PlanAction::Kind::kStartRange:
      if (action.repair) {
        m_repairLink = action.url;
        WriteLog("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
                 static_cast<int>(action.start), static_cast<int>(action.end), started->id);
      }
      BeginDownloadItem(*started);
      return true;
    case PlanAction::Kind::kUseFallback:
      m_usingFallback = true;
      if (action.hasRecord) m_fallbackRecords.push_back(action.record);
      return true;
    case PlanAction::Kind::kRepairNoMirror:
      WriteLog("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
               static_cast<int>(action.start), static_cast<int>(action.end));
      m_repairLink.clear();
      return true;
    case PlanAction::Kind::kNetworkWait:
      LogNetworkWait(action, before);
      PublishProgress(true);
      return true;
    case PlanAction::Kind::kAskMirror:
      m_question = action.url;
      WriteLog("Download_WaitForNetwork : asking %s.\n", action.url.c_str());
      return true;
    case PlanAction::Kind::kVerify:
      if (m_downloading) VerifyAndDecide(true, false);
      return true;
    case PlanAction::Kind::kFinish:
      FinishVerified();
      return false;
    case PlanAction::Kind::kFail:
      ApplyFailure(action, last);
      return false;
    default:  // a range changed, a block fault, a repair pass: applied above
      return true;
  }
}

void DownloaderCurl::LogNetworkWait(const PlanAction& action, const NetworkWait& before) {
  const uint32_t waited = GetTickCount32() - before.since;
  switch (action.waitNews) {
    case PlanAction::WaitNews::kBegins: {
      const auto range = m_plan.ranges.find(action.wait.rangeId);
      WriteLog(
          "Download_WaitForNetwork : every mirror failed, ID(%d), Result(%d); the run "
          "waits for the network.\n",
          static_cast<int>(action.wait.rangeId),
          range != m_plan.ranges.end() ? range->second.transferResult : 0);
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
}

void DownloaderCurl::FinishVerified() {
  WriteLog("Download_CheckFinish : Finish download.\n");
  std::string lost;
  if (!m_file.Flush(lost)) {
    // Bytes were lost on the way to the file.
    WriteLog("Download_CheckHash : disk write failed, close: %s.\n", m_item.targetPath.c_str());
    FailRun(static_cast<int32_t>(DownloadError::DownloadExeError), Low32(m_bytesWritten),
            Low32(m_fileSize));
    return;
  }
  FinishRun(true, Low32(m_bytesWritten), Low32(m_fileSize));
}

void DownloaderCurl::ApplyFailure(const PlanAction& action, bool last) {
  switch (action.failure) {
    case PlanAction::Failure::kDispatch:
      GiveUpDispatch(action);
      return;
    case PlanAction::Failure::kDisk:
      for (auto& entry : m_plan.ranges) entry.second.status = E_Status_StopByDispatch;
      FailRun(static_cast<int32_t>(action.error), Low32(m_bytesWritten), Low32(m_fileSize));
      return;
    default:
      WriteLog(last ? "Download_Dispatch : CheckHash download failed.\n"
                    : "Download_CheckFinish : verification failed.\n");
      // Nothing any transfer still brings can make the file verify.
      for (auto& entry : m_plan.ranges) {
        if (entry.second.status == E_Status_Runing) entry.second.status = E_Status_StopByDispatch;
      }
      // After the dispatcher gave up its own code (16, 19) stands.
      if (!m_finalEventSent && !m_cancel && m_errorCode == 0)
        m_errorCode = static_cast<int32_t>(action.error);
      FinishRun(false, Low32(m_bytesWritten), Low32(m_fileSize));
      return;
  }
}

void DownloaderCurl::GiveUpDispatch(const PlanAction& action) {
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
}
