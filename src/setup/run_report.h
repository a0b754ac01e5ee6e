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

 private:
  void Pause(std::chrono::milliseconds pause);

  StatsRecord record_;
  ISetupServices& services_;
  const ReportRetry retry_;
  ProgressSampler sampler_;
};
