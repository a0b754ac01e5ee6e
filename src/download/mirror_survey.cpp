// DownloaderCurl: the mirror survey through its prober, and the dispatcher.
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "download/curl_mirror_prober.h"
#include "download/downloader_curl.h"
#include "download/mirror_survey_plan.h"
#include "system/install_log.h"

// Clears the mirror lists and the fallback under m_lock before surveying, so a reader never sees
// the last run's mirrors alongside the new ones; the survey itself runs without the lock because
// it waits on the network.
HResult DownloaderCurl::CheckDownload(DownloadItem& item) {
  {
    AutoMutex hold(m_lock);
    m_vecUrlCfg.clear();
    m_allUrls.clear();
    m_usingFallback = false;
    m_fallback = MirrorRecord();
  }
  const ProxySettings proxy = Proxy();
  // The injected prober factory is used when set, else a curl prober; either one gets the cancel
  // flag and the current proxy.
  std::unique_ptr<IMirrorProber> prober = m_network.prober
                                              ? m_network.prober(m_cancel, proxy)
                                              : std::make_unique<CurlMirrorProber>(m_cancel, proxy);
  SurveyResult survey = SurveyMirrors(item, *prober, &m_cancel);
  item.threadsPerMirror = survey.threadsPerMirror;
  AutoMutex hold(m_lock);
  m_allUrls = std::move(survey.all);
  m_vecUrlCfg = std::move(survey.used);
  if (survey.haveFallback) m_fallback = survey.fallback;
  // No mirror in use means the run cannot start: kE_FAIL.
  return m_vecUrlCfg.empty() ? kE_FAIL : kS_OK;
}

// ---------------------------------------------------------------------------
// The dispatcher: every period, the planner's pass over the ranges.

void DownloaderCurl::Dispatch() {
  WriteLog("Download_Dispatch Begining.\n");
  while (m_downloading) {
    {
      std::unique_lock<std::mutex> wait(m_wakeLock);
      // Wakes once per kDispatchPeriodMs, or at once when m_downloading drops, so Stop need not
      // wait out a full period.
      m_wake.wait_for(wait, std::chrono::milliseconds(kDispatchPeriodMs),
                      [this] { return !m_downloading.load(); });
    }
    if (!m_downloading) break;
    m_threads.ReapEnded();
    std::string question;
    {
      AutoMutex hold(m_lock);
      // The planner works on a Situation taken under the lock; a false ApplyPlan ends the
      // dispatcher.
      RangePlanner planner(Situation());
      if (!ApplyPlan(planner.DispatchPass(), false)) break;
      // Swapping m_question out leaves it empty, so each question is asked once.
      question.swap(m_question);
    }
    // Waiting for the network: one mirror is asked, without the lock.
    if (question.empty()) continue;
    // Asked with the lock released, since the probe can block on the network.
    const bool answered = AskMirror(question);
    AutoMutex hold(m_lock);
    // Stop may have cleared m_downloading while the mirror was being asked.
    if (!m_downloading) break;
    // A fresh Situation, because ranges may have changed while the lock was released.
    RangePlanner planner(Situation());
    if (!ApplyPlan(planner.AfterNetworkQuestion(question, answered), false)) break;
  }

  // The run ended without Stop and without a verified file: the last word.
  {
    AutoMutex hold(m_lock);
    // The final verify runs only when the run was not cancelled, no final event went out and the
    // state is not already finished.
    if (!m_cancel && !m_finalEventSent && m_state != kStateFinished) VerifyAndDecide(false, true);
  }
  WriteLog("Download_Dispatch Endding.\n");
}

bool DownloaderCurl::AskMirror(const std::string& url) {
  int64_t expected = 0;
  {
    AutoMutex hold(m_lock);
    expected = static_cast<int64_t>(m_fileSize);
  }
  const ProxySettings proxy = Proxy();
  std::unique_ptr<IMirrorProber> prober = m_network.prober
                                              ? m_network.prober(m_cancel, proxy)
                                              : std::make_unique<CurlMirrorProber>(m_cancel, proxy);
  // Answered means the mirror reports exactly the expected size; a cancelled run always counts as
  // unanswered.
  return !m_cancel && prober->Length(url) == expected;
}
