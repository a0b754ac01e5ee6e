/*
 * Forwards the setup flow's events to one statistics record and runs a progress sampler only
 * between a download's start and its end. It delivers the start and end reports through
 * SendWithRetry, with the shared retry settings and the services' sleep as the pause between
 * attempts. RunFacts turns the run's atomic flags into the end report's finish options.
 */
#include "setup/run_report.h"

#include <utility>

#include "setup/setup_controller.h"

FinishOptions RunFacts::ToFinishOptions(bool downloadDone, bool joinChoice,
                                        bool desktopChoice) const {
  FinishOptions options;
  options.downloadDone = downloadDone;
  options.autoInstall = autoStarted;
  // The run-after box takes precedence: with it on, runApp is false even when the finish page's
  // button started the product, and autoRunApp reports the start instead.
  options.runApp = runAfterInstall ? false : startedByButton.load();
  options.changeInstallPath = pathChanged;
  options.addPlan = joinChoice;
  options.createDesktop = desktopChoice;
  // True only when the box was on and the product was in fact started; with the box off this is
  // false whatever was started.
  options.autoRunApp = runAfterInstall && productStarted;
  options.shellExecuteResult = thankYouResult;
  return options;
}

RunReport::RunReport(const StatsRecordArgs& args, const std::string& appFrom,
                     ISetupServices& services, ProgressProbe probe,
                     std::unique_ptr<ISampleTimer> timer)
    : record_(args),
      services_(services),
      sampler_(
          std::move(probe),
          [this](const ProgressSample& sample) {
            // Each sample the sampler takes is stored in the record. record_ is declared before
            // sampler_, so it is built before this callback can run and is destroyed after the
            // sampler.
            record_.OnProgress(sample.percent, sample.speed, sample.averageSpeed,
                               sample.usingFallback);
          },
          std::move(timer)) {
  record_.SetAppFrom(appFrom);
}

// Stopping here ends the sampler's thread while record_, which its callback writes, is still
// alive.
RunReport::~RunReport() { sampler_.Stop(); }

void RunReport::MarkStarted() { record_.MarkStarted(); }

void RunReport::OnDownloadStart() {
  record_.OnDownloadStart();
  // Sampling begins only after the record holds the download's start.
  sampler_.Start();
}

void RunReport::OnDownloadEnd(const DownloadOutcome& outcome) {
  // The sampler stops first, so no sample is written after the stored outcome.
  sampler_.Stop();
  record_.OnDownloadEnd(outcome);
}

void RunReport::OnInstallStart() { record_.OnInstallStart(); }

void RunReport::OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName,
                             bool thankYouOpened) {
  record_.OnInstallEnd(ok, errorCode, errorName, thankYouOpened);
}

void RunReport::OnThankYouPage(bool opened) { record_.SetThankYouShown(opened); }

void RunReport::Pause(std::chrono::milliseconds pause) {
  // The pause is handed over as whole milliseconds; for example, 1500 ms becomes 1500.
  services_.Sleep(static_cast<unsigned>(pause.count()));
}

bool RunReport::SendStartReport(const std::function<bool()>& closing) {
  return SendWithRetry(
             retry_, [this] { return services_.SendStartReport(record_); },
             [this](std::chrono::milliseconds pause) { Pause(pause); }, closing)
      .delivered;
}

bool RunReport::SendEndReport(const FinishOptions& options) {
  // A download cancelled by the close ends without an outcome: its last
  // sample stands.
  sampler_.Stop();
  return SendWithRetry(
             retry_, [this, &options] { return services_.SendEndReport(record_, options); },
             [this](std::chrono::milliseconds pause) { Pause(pause); })
      .delivered;
}

void RunReport::LookUpCookieToken(const std::wstring& programFolder) {
  services_.LookUpCookieToken(record_, programFolder);
}
