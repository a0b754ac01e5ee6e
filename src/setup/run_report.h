// The statistics of one run of the setup: the one owner and writer of the
// run's statistics record. The flow tells it what happens (the worker
// started, a download started or ended with its outcome, the installation
// started or ended, the thank-you page, the finish options at the close); a
// sampler of its own takes the download's progress at a fixed pace; and it
// sends the start and the end report, each through the one retry helper.
//
// Threads: the window thread makes it and starts the start report on a
// thread the flow owns; the installation worker reports the run's steps; the
// sampler's thread stores the progress; the close sends the end report. The
// record's own lock and atomics make each of these safe against the others.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "setup/progress_sampler.h"
#include "stats/report_retry.h"
#include "stats/stats_record.h"

class ISetupServices;

// What the run did, as the end report's finish options tell it: set by the
// window thread and the installation worker as it happens, read once at the
// close.
struct RunFacts {
  std::atomic<bool> autoStarted{false};      // the countdown started the installation
  std::atomic<bool> startedByButton{false};  // the finish page's button started the product
  std::atomic<bool> runAfterInstall{false};  // the run-after box was on when the unpacking began
  std::atomic<bool> pathChanged{false};      // installed elsewhere than the proposed folder
  std::atomic<bool> productStarted{false};
  std::atomic<bool> installCancelled{false};
  // What opening the thank-you page answered; -1 while it was not opened.
  std::atomic<int32_t> thankYouResult{-1};

  // The finish options of the end report: these facts with the download's
  // end and the two remembered choices.
  FinishOptions ToFinishOptions(bool downloadDone, bool joinChoice, bool desktopChoice) const;
};

class RunReport {
 public:
  // `probe` reads the running download's progress for the sampler.
  RunReport(const StatsRecordArgs& args, const std::string& appFrom, ISetupServices& services,
            ProgressProbe probe,
            std::unique_ptr<ISampleTimer> timer = std::make_unique<SteadySampleTimer>());
  // Stops the sampler.
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // The flow's events.
  void MarkStarted();
  // Also starts sampling the download's progress.
  void OnDownloadStart();
  // Ends the sampling, then stores the outcome.
  void OnDownloadEnd(const DownloadOutcome& outcome);
  void OnInstallStart();
  void OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName, bool thankYouOpened);
  void OnThankYouPage(bool opened);

  // The start report until it is delivered, the attempts are used up or
  // `closing` answers true. True when delivered.
  bool SendStartReport(const std::function<bool()>& closing);
  // Ends any sampling, then the end report until it is delivered or the
  // attempts are used up. True when delivered.
  bool SendEndReport(const FinishOptions& options);
  // The cookie-token step after an installation into `programFolder`.
  void LookUpCookieToken(const std::wstring& programFolder);

  RunFacts& Facts() { return facts_; }
  const RunFacts& Facts() const { return facts_; }

 private:
  void Pause(std::chrono::milliseconds pause);

  StatsRecord record_;
  ISetupServices& services_;
  const ReportRetry retry_;
  ProgressSampler sampler_;
  RunFacts facts_;
};
