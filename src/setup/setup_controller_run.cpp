// The installation worker: the run as a list of steps (run_steps.h), each
// with what the flow, the window and the end report make of its end.
#include <utility>

#include "config/localized_text.h"
#include "setup/run_report.h"
#include "setup/setup_controller.h"
#include "system/install_log.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

namespace {

// Pause the download step takes through services_.Sleep, after the installation picture is shown
// and before the unpacking starts; going through the services lets tests skip the real wait.
constexpr unsigned kBeforeInstallMs = 1000;

}  // namespace

void SetupController::StartWorker() {
  // A joinable worker_ that is assigned a new std::thread would call std::terminate, so the
  // previous worker is joined before the assignment.
  JoinWorker();  // a failed attempt's worker has ended or is ending
  // The packaged_task makes workerDone_ ready once DoInstall returns or throws; the future is
  // taken before the task is moved into the thread.
  std::packaged_task<void()> body([this] { DoInstall(); });
  workerDone_ = body.get_future();
  worker_ = std::thread(std::move(body));
}

bool SetupController::WorkerRunning() {
  // Polls without blocking: an invalid future (no worker ever started) or a ready one both count
  // as not running.
  return workerDone_.valid() &&
         workerDone_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void SetupController::DoInstall() {
  if (stats_) stats_->MarkStarted();
  // The state lives on the worker's stack for the whole run; the step lambdas hold it by
  // reference, so they are consumed by RunSteps within this call.
  RunState state;
  RunSteps(MakeRunSteps(state));
}

// The run, top to bottom: the download (unless the package is there
// already), then the installation's steps and what the flow makes of each:
// the finished page, the thank-you page, the reports and the start of the
// product.
std::vector<RunStep> SetupController::MakeRunSteps(RunState& state) {
  // One handler for both steps that can be cancelled, the unpacking and the main exe.
  auto cancelled = [this] { OnInstallCancelled(); };
  return {
      {"download", [this] { return DownloadPackageStep(); }, [this] { OnDownloadFailed(); }, {}},
      {"unpack", [this, &state] { return UnpackStep(state); },
       [this, &state] { OnUnpackStepFailed(state); }, cancelled},
      {"thank-you page",
       [this, &state] {
         // The thank-you page opens right after the unpacking, before the main exe runs; for an
         // update (newInstall false) nothing opens and thankYouResult is left as it was.
         ShowFinishWebPage(state.unpacked.newInstall, services_.LegacyProductFound());
         WriteLog("New : %d\n", state.unpacked.newInstall ? 1 : 0);
         // The shell's result that ShowFinishWebPage stored in the facts tells the record whether
         // the page opened.
         if (stats_)
           stats_->OnInstallEnd(true, 0, std::string(),
                                ShellStartSucceeded(Facts().thankYouResult));
         // The step always ends done, so a page that fails to open does not hold up the run.
         return StepEnd::kDone;
       },
       {},
       {}},
      {"main exe", [this, &state] { return MainExeStep(*state.install); }, {}, cancelled},
      {"register", [this, &state] { return RegisterStep(*state.install); }, {}, {}},
      {"finish", [this] { return FinishStep(); }, {}, {}},
  };
}

StepEnd SetupController::DownloadPackageStep() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A package kept from an earlier attempt is reused without a new download.
    if (package_ != nullptr) return StepEnd::kDone;
  }
  std::wstring file = AnsiToWide(config_->GetProductName());
  if (!versionNumber_.empty()) file += L"(" + AnsiToWide(versionNumber_) + L")";
  file += L".exe";
  DownloadSteps steps;
  // Polled by the download from the engine's threads; Closing takes the flow's own lock.
  steps.cancelled = [this] { return flow_.Closing(); };
  steps.started = [this] {
    if (stats_) stats_->OnDownloadStart();
  };
  steps.ended = [this](const DownloadOutcome& outcome) {
    if (stats_) stats_->OnDownloadEnd(outcome);
  };
  DownloadResult result = download_.Run(file, is64Edition_, steps);
  // Written and read only on the worker (MakeInstallChoices reads it later in the same run), so it
  // needs no lock.
  downloadSeconds_ = result.seconds;
  switch (result.end) {
    case DownloadEnd::kNoEngine:  // the window stays on page 1
    case DownloadEnd::kCancelled:
      // These ends stop the run rather than fail it, so OnDownloadFailed's failure page does not
      // follow.
      return StepEnd::kStopped;
    case DownloadEnd::kSucceeded:
      WriteLog("Begin install...\n");
      {
        // The window thread reads these too, hence the lock; the package stays held until the
        // unpacking has read it.
        std::lock_guard<std::mutex> hold(lock_);
        packagePath_ = result.target;
        package_ = std::move(result.package);
      }
      // The page's controls are set before the flow switches to the installation picture, then the
      // pause follows.
      SetPage(kPageWorking);
      flow_.On(FlowEvent::kDownloadSucceeded);
      services_.Sleep(kBeforeInstallMs);
      return StepEnd::kDone;
    case DownloadEnd::kOutOfDate:
      WriteLog("Download Failed. App need update.\n");
      window_.ShowPlainMessage(Text(TextId::kInstallerOutOfDate), L"ERROR");
      // Out-of-date, failed and no-descriptor ends all fall through to kFailed, which leads to
      // page 3 ("Try Again").
      break;
    case DownloadEnd::kFailed:
      WriteLog("Download Failed. Show retry.\n");
      break;
    case DownloadEnd::kNoDescriptor:
      break;
  }
  return StepEnd::kFailed;
}

void SetupController::OnDownloadFailed() {
  flow_.On(FlowEvent::kDownloadFailed);
  SetPage(kPageFailed);
}

InstallChoices SetupController::MakeInstallChoices() {
  InstallChoices choices;
  {
    std::lock_guard<std::mutex> hold(lock_);
    choices.packagePath = packagePath_;
    choices.package = package_;
    choices.programFolder = programFolder_;
  }
  choices.cancelled = [this] { return flow_.Closing(); };
  choices.is64Edition = is64Edition_;
  // The boxes are read when the unpacking begins; ticking them later does not change this run.
  choices.joinPlan = window_.IsChecked(kCtrlJoinCheck);
  choices.desktopShortcut = window_.IsChecked(kCtrlDesktopCheck);
  choices.option = installOption_;
  choices.source = installSource_;
  choices.appFrom = appFrom_;
  // An empty release label means no version is passed on.
  choices.version = releaseLabel_.empty() ? std::string() : versionNumber_;
  choices.releaseDate = releaseDate_;
  choices.downloadSeconds = downloadSeconds_;
  return choices;
}

StepEnd SetupController::UnpackStep(RunState& state) {
  // The close may have come while the download ended.
  if (flow_.Closing()) return StepEnd::kStopped;
  // The box is read before unpacking; the failure and cancel handlers clear it again.
  Facts().runAfterInstall = window_.IsChecked(kCtrlRunAfterCheck);
  std::unique_ptr<ISetupServices::IInstallRun> made =
      services_.CreateInstallRun(*this, MakeInstallChoices());
  // The raw pointer stays usable for the run while install_ owns the object; install_ is set under
  // the lock because InstallProgress reads it from the window thread.
  state.install = made.get();
  {
    std::lock_guard<std::mutex> hold(lock_);
    install_ = std::move(made);
  }
  if (stats_) stats_->OnInstallStart();
  // Blocks the worker; progress arrives meanwhile through OnInstallProgress.
  state.unpacked = state.install->Unpack();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The package is released whatever the unpacking's result, and the folder the unpacking
    // actually used replaces the chosen one.
    package_.reset();  // the unpacking has ended
    programFolder_ = state.unpacked.programFolder;
  }
  switch (state.unpacked.status) {
    case InstallStatus::kFailed:
      return StepEnd::kFailed;
    case InstallStatus::kCancelled:
      return StepEnd::kCancelled;
    case InstallStatus::kInstalled:
      break;
  }
  return StepEnd::kDone;
}

void SetupController::OnUnpackStepFailed(const RunState& state) {
  // Page 2 with the end mask off: no start button, and Escape is ignored.
  flow_.On(FlowEvent::kInstallFailed);
  SetPage(kPageFinished);
  if (stats_) stats_->OnInstallEnd(false, state.unpacked.error, state.unpacked.errorName, false);
  // The end report then counts no start after the installation.
  Facts().runAfterInstall = false;
}

void SetupController::OnInstallCancelled() {
  Facts().installCancelled = true;
  Facts().runAfterInstall = false;
}

StepEnd SetupController::MainExeStep(ISetupServices::IInstallRun& run) {
  // A false result from the main exe counts as a cancellation, which leads to OnInstallCancelled.
  if (!run.RunMainExe()) return StepEnd::kCancelled;
  WriteLog("UpdateCtrlStatus(AfterInstall)");
  flow_.On(FlowEvent::kMainExeRan);
  SetPage(kPageFinished);
  return StepEnd::kDone;
}

StepEnd SetupController::RegisterStep(ISetupServices::IInstallRun& run) {
  // Register's outcome is not checked; the step always ends done.
  run.Register();
  WriteLog("Finish(AfterInstall)");
  flow_.On(FlowEvent::kInstallEnded);
  SetPage(kPageFinished);
  if (stats_)
    stats_->OnInstallEnd(true, 0, std::string(), ShellStartSucceeded(Facts().thankYouResult));
  return StepEnd::kDone;
}

StepEnd SetupController::FinishStep() {
  if (!Facts().runAfterInstall) return StepEnd::kDone;
  // The flow refuses unless page 2 is up, the end mask is on and no close is under way.
  if (flow_.On(FlowEvent::kRunAfterInstall).action == FlowAction::kStartProductAndClose) {
    RunProduct(L" --installmode --runapp");
    // A close already in progress gets no second WM_CLOSE; otherwise the posted close arrives on
    // page 2, where it closes without a question.
    if (!flow_.Closing()) window_.PostClose();
  }
  return StepEnd::kDone;
}

int SetupController::InstallProgress() {
  std::lock_guard<std::mutex> hold(lock_);
  // 0 until the unpacking step has created the run.
  return install_ ? install_->Progress() : 0;
}

void SetupController::OnInstallProgress(int perMille) {
  // Per mille goes to the info view as text, e.g. 250 becomes "pos:250".
  window_.WriteInfoView("pos:" + std::to_string(perMille));
}

void SetupController::OnUnpackFailed() { window_.ShowPlainMessage(L"Install Failed!", L"ERROR"); }

void SetupController::LookUpCookieToken(const std::wstring& programFolder) {
  // Called from the token thread; without a record nothing is looked up.
  if (stats_) stats_->LookUpCookieToken(programFolder);
}
