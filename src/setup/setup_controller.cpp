/*
 * Drives the setup window. It reacts to commands, the countdown timer and the close, and runs the
 * download and the installation on a worker thread while the window thread stays responsive. For
 * each event a flow object decides what comes next; the controller carries out that action,
 * switches pages and passes the run's steps to the RunReport. State shared by the worker and the
 * window thread (folders, package, install run) is guarded by lock_. OnInitDialog must run first,
 * because it creates the stats record that the start-report thread uses.
 */
#include "setup/setup_controller.h"

#include <utility>
#include <vector>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "download/descriptor.h"
#include "download/error_codes.h"
#include "install/registration_names.h"
#include "setup/pre_install_checks.h"
#include "setup/progress_sampler.h"
#include "setup/run_report.h"
#include "setup/web_params.h"
#include "system/folders.h"
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

namespace {

constexpr unsigned kBeforeInstallMs = 1000;
// The token step is polled at most 60 times, 500 ms apart, so the close waits for it for at most
// about 30 seconds.
constexpr int kTokenStepPolls = 60;
constexpr unsigned kTokenStepPollMs = 500;
// How long the window thread waits for sent messages at a time while it
// waits for the installation worker.
constexpr unsigned kWorkerWaitSliceMs = 50;

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
  // The search resumes after the inserted text, so a replacement is never searched again. For
  // example, "XXX left" with XXX replaced by "5" gives "5 left".
  for (size_t at = text.find(what); at != std::wstring::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The reports carry the package version without its dots ("1141" for
// "1.1.4.1").
std::string WithoutDots(const std::string& version) {
  std::string digits;
  for (char c : version) {
    if (c != '.') digits += c;
  }
  return digits;
}

std::wstring AppendPath(const std::wstring& base, const std::wstring& more) {
  // A trailing separator on base is kept and no second one is added. For example, "C:\Apps" plus
  // "Prod" gives "C:\Apps\Prod", and "C:\Apps\" plus "Prod" gives the same result.
  if (base.empty()) return more;
  return IsPathSeparator(base.back()) ? base + more : base + L"\\" + more;
}

}  // namespace

bool ParseReleaseText(const std::string& text, const std::wstring& officialText,
                      ReleaseInfo& info) {
  // Text shorter than six characters is rejected, and info is left untouched.
  if (text.size() < 6) return false;
  info.label = ReplaceAll(AnsiToWide(text), L"official", officialText);
  const std::string narrow = WideToOem(info.label);
  std::vector<std::string> words;
  std::string word;
  // A space is appended so the last word is also pushed. Two spaces in a row produce an empty
  // word, which shifts the word positions.
  for (char c : narrow + " ") {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  info.versionNumber = words.empty() ? std::string() : words[0];
  info.releaseDate.clear();
  if (words.size() > 2) {
    for (char c : words[2]) {
      if (c != '(' && c != ')') info.releaseDate += c;
    }
  }
  return true;
}

std::wstring StartButtonArguments(const std::string& option, const std::string& source) {
  // Empty values leave out their switch. For example, option "a" with no source gives "
  // --installmode --option a".
  std::wstring arguments = L" --installmode";
  if (!option.empty()) arguments += L" --option " + AnsiToWide(option);
  if (!source.empty()) arguments += L" --installsource " + AnsiToWide(source);
  return arguments;
}

SetupController::SetupController(ISetupWindow& window, ISetupServices& services,
                                 std::shared_ptr<const IProductConfig> config)
    : window_(window),
      services_(services),
      config_(std::move(config)),
      options_(window),
      download_(services) {}

SetupController::~SetupController() {
  // The shutdown order matters. The steps and the download are stopped before the worker is
  // joined, and install_ is reset only after the join, because the worker's Install holds a raw
  // pointer to that run.
  flow_.On(FlowEvent::kWindowGone);  // ends the steps at their next check
  download_.Stop();
  JoinWorker();
  JoinStartReport();
  std::lock_guard<std::mutex> hold(lock_);
  install_.reset();  // joins the token step, which uses the record
}

std::wstring SetupController::Text(TextId id) const {
  const wchar_t* text = GetLocalizedText(id);
  // A text missing from the localized table gives an empty string rather than a null.
  return text ? std::wstring(text) : std::wstring();
}

std::string SetupController::KeyName() const { return UninstallKeyName(*config_, is64Edition_); }

void SetupController::OnInitDialog(const SetupIdentity& identity) {
  is64Edition_ = services_.Is64BitEdition();
  installOption_ = identity.installOption;
  installSource_ = identity.installSource;
  appFrom_ = identity.appFrom;

  // The read logs the value it found.
  const int savedChoices = services_.ReadSavedChoices(KeyName());

  // The descriptor's file size is the package size of the free-space check.
  const std::string descriptor = services_.LoadDescriptorText(is64Edition_);
  DownloadItem item;
  if (!descriptor.empty() &&
      LoadDescriptorText(descriptor.c_str(), item) == DownloadError::NoError) {
    packageSize_ = item.FileSize();
  }

  options_.Init(savedChoices);
  ProposeProgramFolder();
  options_.Show(false);
  window_.SetControlText(kCtrlCountdownText, L"");
  SetPage(kPageWelcome);

  // The release text must be read before CreateStatsRecord, whose version argument depends on
  // releaseLabel_ and versionNumber_. The record must exist before the start-report thread, which
  // dereferences stats_.
  ReadReleaseText();
  CreateStatsRecord(identity);
  startReport_ = std::thread([this] { SendStartReportWithRetries(); });
  window_.SetTimer(kCountdownTimer, kCountdownPeriodMs);
}

void SetupController::SendStartReportWithRetries() {
  stats_->SendStartReport([this] { return flow_.Closing(); });
}

void SetupController::ReadReleaseText() {
  const std::string text = services_.LoadReleaseText(is64Edition_);
  if (text.empty()) WriteLog("Get version error!!\n");
  ReleaseInfo info;
  if (text.empty() || !ParseReleaseText(text, Text(TextId::kOfficial), info)) {
    versionNumber_ = "1.0.0.1";
    return;
  }
  releaseLabel_ = info.label;
  versionText_ = info.versionNumber;
  versionNumber_ = info.versionNumber;
  releaseDate_ = info.releaseDate;
  window_.SetControlText(kCtrlVersionLabel, releaseLabel_);
  window_.ShowControl(kCtrlVersionLabel, !releaseLabel_.empty());
}

void SetupController::CreateStatsRecord(const SetupIdentity& identity) {
  StatsRecordArgs args;
  args.reportUrl = config_->GetStatsPostUrl();
  // A run without an id from its caller gets a newly generated GUID.
  args.uuid = identity.runId.empty() ? NewGuidText() : identity.runId;
  args.appKey = config_->GetAppCode();
  args.option = installOption_;
  args.source = installSource_;
  // The version read from the release text, without its dots; empty when it
  // could not be read.
  args.version = releaseLabel_.empty() ? std::string() : WithoutDots(versionNumber_);
  args.logPath = identity.logPath;
  args.domain = config_->GetWebDomain();
  args.productId = GetProductId(*config_, is64Edition_);
  args.productName = config_->GetProductName();
  args.mail = services_.RegisteredEmail();
  args.languageCode = GetLanguageCode();
  args.x64Edition = is64Edition_;
  args.x64System = services_.IsX64System();
  // The download's progress, sampled while the engine runs: the engine's end,
  // no engine or the close (which hides the page and stops the engine) ends
  // the samples, so the last one is what the user last saw.
  auto probe = [this](ProgressSample& sample) {
    ProgressSnapshot snapshot;
    if (download_.Finished() || flow_.Closing() || !download_.GetProgress(snapshot)) return false;
    sample = MakeProgressSample(snapshot, services_.TickCount(), download_.StartTick(),
                                download_.UsedFallback());
    return true;
  };
  stats_ = std::make_unique<RunReport>(args, appFrom_, services_, probe);
}

void SetupController::ProposeProgramFolder() {
  // A folder from an earlier installation takes precedence. Otherwise the folder is built under
  // Program Files as brand\name, or as name alone when there is no brand.
  std::wstring folder = services_.OldVersionInstallPath(KeyName());
  if (folder.empty()) {
    const std::string brand = config_->GetBrandName();
    const std::string name = config_->GetInstallFolderName();
    const std::string sub = brand.empty() ? name : brand + "\\" + name;
    folder = services_.ProgramFilesSubPath(AnsiToWide(sub), is64Edition_);
  }
  {
    // Both copies are set under the lock because the worker and PreInstallCheck read them from
    // other threads. proposedFolder_ is later the reference for the path-changed flag.
    std::lock_guard<std::mutex> hold(lock_);
    programFolder_ = folder;
    proposedFolder_ = folder;
  }
  window_.SetFolderText(folder);
}

std::wstring SetupController::ProgramFolder() {
  std::lock_guard<std::mutex> hold(lock_);
  return programFolder_;
}

int SetupController::OnCommand(int command) {
  // Commands for the option boxes are handled first. A return of 1 means handled, and 0 leaves the
  // command to the window.
  if (options_.OnBoxCommand(command)) return 1;
  switch (command) {
    case kCmdClose:
      OnBtnClose();
      return 1;
    case kCmdMinimize:
      window_.Minimize();
      return 1;
    case kCmdInstall:
      OnBtnInstall();
      return 1;
    case kCmdCustom:
      OnCustomCheck();
      return 1;
    case kCmdLicense:
      OpenTermsPage();
      return 1;
    case kCmdPrivacy:
      OpenPrivacyPage();
      return 1;
    default:  // the folder dialog (kCmdBrowse) is the window's, then TakeBrowsedFolder
      return 0;
  }
}

void SetupController::OnTimer(int id) {
  if (id == kCountdownTimer) OnCountdownTick();
}

void SetupController::OnCountdownTick() {
  const FlowStep step = flow_.On(FlowEvent::kCountdownTick);
  if (step.action == FlowAction::kNothing) return;
  // The countdown text has its XXX placeholder replaced by the flow's remaining seconds. For
  // example, 3 gives "3" in place of XXX.
  window_.SetControlText(kCtrlCountdownText, ReplaceAll(Text(TextId::kCountdown), L"XXX",
                                                        std::to_wstring(step.seconds)));
  if (step.action != FlowAction::kShowCountdownAndStart) return;
  window_.KillTimer(kCountdownTimer);
  // The flag is set before OnBtnInstall, so the end report sees the run as started by the
  // countdown.
  autoStarted_ = true;
  OnBtnInstall();
}

void SetupController::OnCustomCheck() {
  const bool open = options_.ToggleCustom();
  // Only opening the custom options stops the countdown; closing them again does not restart it.
  if (open && flow_.On(FlowEvent::kCustomOpened).action == FlowAction::kStopCountdown) {
    window_.KillTimer(kCountdownTimer);
    window_.ShowControl(kCtrlCountdownText, false);
  }
  options_.Show(open);
}

void SetupController::TakeBrowsedFolder(const std::wstring& chosen) {
  if (chosen.empty()) return;
  const std::wstring name = AnsiToWide(config_->GetInstallFolderName());
  // The install folder name is appended unless the chosen path already contains it anywhere. For
  // example, "D:\Apps" becomes "D:\Apps\Prod", while "D:\Prod\x" is kept as it is.
  const std::wstring folder =
      chosen.find(name) == std::wstring::npos ? AppendPath(chosen, name) : chosen;
  {
    std::lock_guard<std::mutex> hold(lock_);
    programFolder_ = folder;
  }
  window_.SetFolderText(folder);
}

void SetupController::OnBtnInstall() {
  window_.KillTimer(kCountdownTimer);
  WriteLog("SetupDlg::OnBtnInstall, eInstall(%d).\n", static_cast<int>(flow_.Page()));
  // The same button acts as Start on the finished page and as Install on the other pages,
  // depending on the flow's answer.
  switch (flow_.On(FlowEvent::kInstallButton).action) {
    case FlowAction::kStartProduct:
      startedByButton_ = true;
      RunProduct(StartButtonArguments(installOption_, installSource_));
      window_.PostClose();
      return;
    case FlowAction::kRunChecks:
      break;
    default:
      WriteLog("OnBtnInstall(what ?\?\?)");
      return;
  }
  if (!PreInstallCheck()) return;
  WriteLog("OnBtnInstall(OnInstall)");
  options_.Show(false);
  window_.ShowControl(kCtrlCustomCheck, false);
  window_.ShowControl(kCtrlVersionLabel, false);
  // The choices are remembered before the flow is told that the checks passed, so a run the flow
  // then refuses still keeps them.
  options_.RememberChoices();
  if (flow_.On(FlowEvent::kChecksPassed).action != FlowAction::kStartRun) return;
  SetPage(kPageWorking);
  StartWorker();
}

bool SetupController::PreInstallCheck() {
  std::wstring folder;
  std::wstring proposed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    proposed = proposedFolder_;
  }
  // An existing folder other than the proposed one is checked; and the
  // change is judged against the proposed folder, not the one before: a
  // folder taken from the folder dialog is stored at once, and would
  // otherwise be reported as unchanged.
  const bool passed =
      RunPreInstallChecks(window_, services_, is64Edition_, packageSize_, folder, proposed);
  // With no folder the checks did not get far enough, and false is returned whatever passed says.
  if (folder.empty()) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    programFolder_ = folder;
  }
  // A folder change is recorded only for checks that passed.
  if (passed && folder != proposed) pathChanged_ = true;
  return passed;
}

void SetupController::SetPage(int page) {
  switch (page) {
    case kPageWelcome:
      for (SetupControl c : {kCtrlCloseButton, kCtrlMinimizeButton, kCtrlInstallButton,
                             kCtrlTitleImage, kCtrlLogo}) {
        window_.ShowControl(c, true);
      }
      window_.ShowControl(kCtrlVersionLabel, !releaseLabel_.empty());
      window_.SetControlText(kCtrlInstallButton, Text(TextId::kClickToInstall));
      window_.ShowControl(kCtrlTitleImageAlt, false);
      break;
    case kPageWorking:
      for (SetupControl c : {kCtrlCloseButton, kCtrlMinimizeButton, kCtrlVersionLabel,
                             kCtrlInstallButton, kCtrlTitleImage, kCtrlLogo, kCtrlCountdownText}) {
        window_.ShowControl(c, false);
      }
      break;
    case kPageFinished:
      window_.ShowControl(kCtrlCloseButton, false);
      window_.ShowControl(kCtrlMinimizeButton, false);
      window_.ShowControl(kCtrlInstallButton, false);
      window_.StyleFinishedPage();
      window_.SetControlText(kCtrlInstallButton, Text(TextId::kStartProduct));
      window_.ShowControl(kCtrlCloseButton, true);
      window_.ShowControl(kCtrlMinimizeButton, true);
      // The Start button appears only when the flow allows the run to end.
      window_.ShowControl(kCtrlInstallButton, flow_.AllowEnd());
      window_.ShowControl(kCtrlTitleImage, false);
      window_.ShowControl(kCtrlLogo, false);
      window_.ShowControl(kCtrlTitleImageAlt, true);
      break;
    case kPageFailed:
      window_.ShowControl(kCtrlCloseButton, true);
      window_.ShowControl(kCtrlTitleImage, true);
      window_.ShowControl(kCtrlLogo, true);
      window_.ShowControl(kCtrlTitleImageAlt, false);
      window_.SetControlText(kCtrlInstallButton, Text(TextId::kTryAgain));
      window_.ShowControl(kCtrlInstallButton, true);
      break;
    default:
      break;
  }
  window_.Invalidate();
}

void SetupController::StartWorker() {
  // Assigning to a std::thread that is still joinable would call std::terminate, so any earlier
  // worker is joined first.
  JoinWorker();  // a failed attempt's worker has ended or is ending
  std::packaged_task<void()> body([this] { DoInstall(); });
  // The future lets WaitForWorker poll for the end without blocking the window thread.
  workerDone_ = body.get_future();
  worker_ = std::thread(std::move(body));
}

bool SetupController::WorkerRunning() {
  // Returns false before any worker was started, since the future is then invalid. A zero timeout
  // only polls.
  return workerDone_.valid() &&
         workerDone_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// The run, top to bottom: the download (unless the package is there
// already), then the installation.
void SetupController::DoInstall() {
  if (stats_) stats_->MarkStarted();
  bool havePackage;
  {
    std::lock_guard<std::mutex> hold(lock_);
    havePackage = package_ != nullptr;
  }
  // A package kept from an earlier download skips the download.
  if (!havePackage && !DownloadPackage()) return;
  // A close that arrives during the download stops the run before anything is unpacked.
  if (flow_.Closing()) return;
  Install();
}

bool SetupController::DownloadPackage() {
  std::wstring file = AnsiToWide(config_->GetProductName());
  // For example, product "Prod" with version "1.2" downloads as "Prod(1.2).exe".
  if (!versionNumber_.empty()) file += L"(" + AnsiToWide(versionNumber_) + L")";
  file += L".exe";
  DownloadSteps steps;
  steps.cancelled = [this] { return flow_.Closing(); };
  steps.started = [this] {
    if (stats_) stats_->OnDownloadStart();
  };
  steps.ended = [this](const DownloadOutcome& outcome) {
    if (stats_) stats_->OnDownloadEnd(outcome);
    downloadOk_ = outcome.downloadOk;
  };
  DownloadResult result = download_.Run(file, is64Edition_, steps);
  downloadSeconds_ = result.seconds;
  switch (result.end) {
    // These two ends return without telling the flow or changing the page. Every other failure
    // falls through to kDownloadFailed and the failed page.
    case DownloadEnd::kNoEngine:  // the window stays on page 1
    case DownloadEnd::kCancelled:
      return false;
    case DownloadEnd::kSucceeded:
      WriteLog("Begin install...\n");
      {
        std::lock_guard<std::mutex> hold(lock_);
        packagePath_ = result.target;
        package_ = std::move(result.package);
      }
      SetPage(kPageWorking);
      flow_.On(FlowEvent::kDownloadSucceeded);
      // The installation starts only after a fixed pause of 1000 ms.
      services_.Sleep(kBeforeInstallMs);
      return true;
    case DownloadEnd::kOutOfDate:
      WriteLog("Download Failed. App need update.\n");
      window_.ShowPlainMessage(Text(TextId::kInstallerOutOfDate), L"ERROR");
      break;
    case DownloadEnd::kFailed:
      WriteLog("Download Failed. Show retry.\n");
      break;
    case DownloadEnd::kNoDescriptor:
      break;
  }
  flow_.On(FlowEvent::kDownloadFailed);
  SetPage(kPageFailed);
  return false;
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
  // The check boxes are read at this moment, so changes made after the worker starts are ignored.
  choices.joinPlan = window_.IsChecked(kCtrlJoinCheck);
  choices.desktopShortcut = window_.IsChecked(kCtrlDesktopCheck);
  choices.option = installOption_;
  choices.source = installSource_;
  choices.appFrom = appFrom_;
  choices.version = releaseLabel_.empty() ? std::string() : versionNumber_;
  choices.releaseDate = releaseDate_;
  choices.downloadSeconds = downloadSeconds_;
  return choices;
}

// The installation's steps and what the flow makes of each: the finished
// page, the thank-you page, the reports and the start of the product.
void SetupController::Install() {
  // The run-after box is read when unpacking starts, which is the state the end report describes.
  runAfterInstall_ = window_.IsChecked(kCtrlRunAfterCheck);
  std::unique_ptr<ISetupServices::IInstallRun> made =
      services_.CreateInstallRun(*this, MakeInstallChoices());
  ISetupServices::IInstallRun* run = made.get();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // install_ is published under the lock for InstallProgress and the close. The raw pointer
    // stays valid because install_ is released only in the destructor.
    install_ = std::move(made);
  }
  if (stats_) stats_->OnInstallStart();
  const InstallResult unpacked = run->Unpack();
  {
    std::lock_guard<std::mutex> hold(lock_);
    package_.reset();  // the unpacking has ended
    // From here on, the folder the unpacking reports replaces the chosen one.
    programFolder_ = unpacked.programFolder;
  }
  switch (unpacked.status) {
    case InstallStatus::kFailed:
      flow_.On(FlowEvent::kInstallFailed);
      // A failed unpack also shows the finished page, not the failed page.
      SetPage(kPageFinished);
      if (stats_) stats_->OnInstallEnd(false, unpacked.error, unpacked.errorName, false);
      // Clearing runAfterInstall_ stops the end report from claiming a product start that never
      // happened.
      runAfterInstall_ = false;
      return;
    case InstallStatus::kCancelled:
      // The record keeps the installation open, so the end report says it
      // was cancelled.
      installCancelled_ = true;
      runAfterInstall_ = false;
      return;
    case InstallStatus::kInstalled:
      FinishInstallation(*run, unpacked);
      return;
  }
}

void SetupController::FinishInstallation(ISetupServices::IInstallRun& run,
                                         const InstallResult& unpacked) {
  // The thank-you page is opened first, so the result stored in thankYouResult_ is the one this
  // install-end entry reports.
  ShowFinishWebPage(unpacked.newInstall, services_.LegacyProductFound());
  WriteLog("New : %d\n", unpacked.newInstall ? 1 : 0);
  if (stats_) stats_->OnInstallEnd(true, 0, std::string(), ShellStartSucceeded(thankYouResult_));
  // A main exe that does not run is treated like a cancelled installation.
  if (!run.RunMainExe()) {
    installCancelled_ = true;
    runAfterInstall_ = false;
    return;
  }
  WriteLog("UpdateCtrlStatus(AfterInstall)");
  flow_.On(FlowEvent::kMainExeRan);
  SetPage(kPageFinished);

  run.Register();
  WriteLog("Finish(AfterInstall)");
  installOk_ = true;
  flow_.On(FlowEvent::kInstallEnded);
  SetPage(kPageFinished);
  if (stats_) stats_->OnInstallEnd(true, 0, std::string(), ShellStartSucceeded(thankYouResult_));
  if (!runAfterInstall_) return;
  if (flow_.On(FlowEvent::kRunAfterInstall).action == FlowAction::kStartProductAndClose) {
    RunProduct(L" --installmode --runapp");
    // PostClose is skipped when a close is already under way.
    if (!flow_.Closing()) window_.PostClose();
  }
}

int SetupController::InstallProgress() {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns 0 until the install run exists.
  return install_ ? install_->Progress() : 0;
}

void SetupController::OnInstallProgress(int perMille) {
  // For example, 250 is written as "pos:250".
  window_.WriteInfoView("pos:" + std::to_string(perMille));
}

void SetupController::OnUnpackFailed() { window_.ShowPlainMessage(L"Install Failed!", L"ERROR"); }

void SetupController::LookUpCookieToken(const std::wstring& programFolder) {
  if (stats_) stats_->LookUpCookieToken(programFolder);
}

void SetupController::OnBtnClose() {
  WriteLog("OnBtnClose(user close)");
  OnClose();
}

int SetupController::OnClose() {
  FlowAction action = flow_.On(FlowEvent::kCloseRequested).action;
  if (action == FlowAction::kAskBeforeClosing) {
    const bool yes = window_.AskQuestion(GetProductNameWide(), Text(TextId::kCancelProcessQuestion),
                                         Text(TextId::kYes), Text(TextId::kNo));
    // A declined question gives the flow an action other than kClose, so nothing else happens.
    action = flow_.On(yes ? FlowEvent::kCloseConfirmed : FlowEvent::kCloseDeclined).action;
  }
  if (action != FlowAction::kClose) return 0;
  window_.Hide();
  // The closing sequence runs here on the window thread: it stops the
  // download, waits for the worker (and so for the engine's threads), sends
  // the end report, then ends the dialog. The window is hidden meanwhile and
  // answers only what other threads send it.
  CloseWorker();
  window_.EndDialog();
  return 0;
}

bool SetupController::OnCancel() {
  // A failed installation clears the end mask: Escape then leaves its page
  // up (the close button still closes it).
  if (flow_.On(FlowEvent::kEscape).action != FlowAction::kEndAtOnce) return false;
  window_.Hide();
  download_.Stop();
  WaitForWorker();
  window_.EndDialog();
  return true;
}

FinishOptions SetupController::BuildFinishOptions() const {
  FinishOptions options;
  options.downloadDone = download_.Ended();
  options.autoInstall = autoStarted_;
  // For example, with the box off and the Start button used, runApp is true and autoRunApp is
  // false. With the box on and the product started, it is the reverse.
  options.runApp = runAfterInstall_ ? false : startedByButton_.load();
  options.changeInstallPath = pathChanged_;
  options.addPlan = options_.JoinChoice();
  options.createDesktop = options_.DesktopChoice();
  options.autoRunApp = runAfterInstall_ && productStarted_;
  options.shellExecuteResult = thankYouResult_;
  return options;
}

void SetupController::CloseWorker() {
  download_.Stop();
  WaitForWorker();
  bool installRan;
  {
    std::lock_guard<std::mutex> hold(lock_);
    installRan = install_ != nullptr;
  }
  // Only an installation starts the token step; without one, or after a
  // cancel that stopped it before the step, there is nothing to wait for.
  for (int i = 0; installRan && !installCancelled_ && i < kTokenStepPolls; ++i) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (install_->TokenStepDone()) break;
    }
    services_.Sleep(kTokenStepPollMs);
  }
  // The start report is joined before the end report is sent. Since the flow is already closing,
  // its retries stop early.
  JoinStartReport();
  if (stats_) stats_->SendEndReport(BuildFinishOptions());

  std::wstring names;
  const std::wstring folder = ProgramFolder();
  // The installed folder's file list goes to the log.
  if (!services_.ListFolder(folder, names)) {
    WriteLog("get install file list not fail\n");
  } else if (names.empty()) {
    WriteLog("file list: empty\n");
  } else {
    WriteLog("file list: %s\n", WideToOem(names).c_str());
  }
}

void SetupController::JoinWorker() {
  // A thread cannot join itself; std::thread::join throws in that case, so a call from the worker
  // is skipped.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

// The worker may send to the window while the window thread waits for it:
// the shell's settings broadcast after the shortcuts goes to every top-level
// window, this hidden one included, and waits until each has answered. A
// window thread blocked in a join would never answer, and neither thread
// would end.
void SetupController::WaitForWorker() {
  // Called on the worker, for example through a close the worker posts, there is nothing to wait
  // for.
  if (worker_.get_id() == std::this_thread::get_id()) return;
  while (WorkerRunning()) window_.AnswerSentMessages(kWorkerWaitSliceMs);
  JoinWorker();
}

void SetupController::JoinStartReport() {
  if (startReport_.joinable()) startReport_.join();
}

int SetupController::ShowFinishWebPage(bool newInstall, bool legacyFound) {
  WriteLog("ShowFinishWebPage bNewFlag(%d)", newInstall ? 1 : 0);
  // Only a new installation opens the page. The return value is 1 when it was opened and 0
  // otherwise.
  if (!newInstall) return 0;
  std::string url = GetThankYouUrl(*config_, is64Edition_, legacyFound) + versionText_;
  WriteLog("ShowFinishWebPage : bNewFlag.\n");
  url = MakePageLink(url, LinkParams(), true, legacyFound ? kCampaignLegacy : kCampaignThankYou);
  WriteLog("thankyou url: %s\n", url.c_str());
  const intptr_t result = services_.OpenUrl(url);
  // The shell's answer is kept for the finish options and for the install-end entry that follows.
  thankYouResult_ = static_cast<int32_t>(result);
  if (stats_) stats_->OnThankYouPage(ShellStartSucceeded(result));
  WriteLog("ShellExecute return : %d\n", static_cast<int>(result));
  return 1;
}

PageLinkParams SetupController::LinkParams() {
  PageLinkParams params;
  params.machineId = services_.MachineId();
  params.email = services_.RegisteredEmail();
  params.token = services_.CachedToken();
  params.campaign = MakeCampaignInfo(*config_, is64Edition_, versionText_);
  params.appFrom = appFrom_;
  return params;
}

void SetupController::OpenTermsPage() {
  services_.OpenUrl(
      MakePageLink(config_->GetTermsUrl() + versionText_, LinkParams(), false, kCampaignPlain));
}

void SetupController::OpenPrivacyPage() {
  services_.OpenUrl(
      MakePageLink(config_->GetPrivacyUrl() + versionText_, LinkParams(), false, kCampaignPlain));
}

void SetupController::RunProduct(const std::wstring& arguments) {
  const std::string exe = is64Edition_ ? config_->GetMainExeName64() : config_->GetMainExeName32();
  const std::wstring path = AppendPath(ProgramFolder(), AnsiToWide(exe));
  // productStarted_ is set once the call has returned.
  WriteLog("Run Kes!!! %s", WideToOem(path).c_str());
  services_.RunAsShellUser(path, arguments);
  productStarted_ = true;
  WriteLog("Finish and Close Setup!");
}
