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
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace {

constexpr int kTokenStepPolls = 60;
constexpr unsigned kTokenStepPollMs = 500;
// How long the window thread waits for sent messages at a time while it
// waits for the installation worker.
constexpr unsigned kWorkerWaitSliceMs = 50;

}  // namespace

SetupController::SetupController(ISetupWindow& window, ISetupServices& services,
                                 std::shared_ptr<const IProductConfig> config)
    : window_(window),
      services_(services),
      config_(std::move(config)),
      options_(window),
      download_(services) {}

SetupController::~SetupController() {
  flow_.On(FlowEvent::kWindowGone);  // ends the steps at their next check
  download_.Stop();
  JoinWorker();
  JoinStartReport();
  std::lock_guard<std::mutex> hold(lock_);
  install_.reset();  // joins the token step, which uses the record
}

std::wstring SetupController::Text(TextId id) const {
  const wchar_t* text = GetLocalizedText(id);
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
    if (download_.Finished() || flow_.Closing()) return false;
    const std::shared_ptr<const ProgressSnapshot> snapshot = download_.Progress();
    if (!snapshot) return false;
    sample = MakeProgressSample(*snapshot, services_.TickCount(), download_.StartTick(),
                                download_.UsedFallback());
    return true;
  };
  stats_ = std::make_unique<RunReport>(args, appFrom_, services_, probe);
}

void SetupController::ProposeProgramFolder() {
  std::wstring folder = services_.OldVersionInstallPath(KeyName());
  if (folder.empty()) {
    const std::string brand = config_->GetBrandName();
    const std::string name = config_->GetInstallFolderName();
    const std::string sub = brand.empty() ? name : brand + "\\" + name;
    folder = services_.ProgramFilesSubPath(AnsiToWide(sub), is64Edition_);
  }
  {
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
  window_.SetControlText(kCtrlCountdownText, ReplaceAll(Text(TextId::kCountdown), L"XXX",
                                                        std::to_wstring(step.seconds)));
  if (step.action != FlowAction::kShowCountdownAndStart) return;
  window_.KillTimer(kCountdownTimer);
  Facts().autoStarted = true;
  OnBtnInstall();
}

void SetupController::OnCustomCheck() {
  const bool open = options_.ToggleCustom();
  if (open && flow_.On(FlowEvent::kCustomOpened).action == FlowAction::kStopCountdown) {
    window_.KillTimer(kCountdownTimer);
    window_.ShowControl(kCtrlCountdownText, false);
  }
  options_.Show(open);
}

void SetupController::TakeBrowsedFolder(const std::wstring& chosen) {
  if (chosen.empty()) return;
  const std::wstring name = AnsiToWide(config_->GetInstallFolderName());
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
  switch (flow_.On(FlowEvent::kInstallButton).action) {
    case FlowAction::kStartProduct:
      Facts().startedByButton = true;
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
  if (folder.empty()) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    programFolder_ = folder;
  }
  if (passed && folder != proposed) Facts().pathChanged = true;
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

void SetupController::OnBtnClose() {
  WriteLog("OnBtnClose(user close)");
  OnClose();
}

int SetupController::OnClose() {
  FlowAction action = flow_.On(FlowEvent::kCloseRequested).action;
  if (action == FlowAction::kAskBeforeClosing) {
    const bool yes = window_.AskQuestion(GetProductNameWide(), Text(TextId::kCancelProcessQuestion),
                                         Text(TextId::kYes), Text(TextId::kNo));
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
  const bool join = options_.JoinChoice(), desktop = options_.DesktopChoice();
  // Before the window opened nothing has happened yet.
  if (!stats_) return RunFacts().ToFinishOptions(download_.Ended(), join, desktop);
  return Facts().ToFinishOptions(download_.Ended(), join, desktop);
}

RunFacts& SetupController::Facts() const { return stats_->Facts(); }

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
  for (int i = 0; installRan && !Facts().installCancelled && i < kTokenStepPolls; ++i) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (install_->TokenStepDone()) break;
    }
    services_.Sleep(kTokenStepPollMs);
  }
  JoinStartReport();
  if (stats_) stats_->SendEndReport(BuildFinishOptions());

  std::wstring names;
  const std::wstring folder = ProgramFolder();
  if (!services_.ListFolder(folder, names)) {
    WriteLog("get install file list not fail\n");
  } else if (names.empty()) {
    WriteLog("file list: empty\n");
  } else {
    WriteLog("file list: %s\n", WideToOem(names).c_str());
  }
}

void SetupController::JoinWorker() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

// The worker may send to the window while the window thread waits for it:
// the shell's settings broadcast after the shortcuts goes to every top-level
// window, this hidden one included, and waits until each has answered. A
// window thread blocked in a join would never answer, and neither thread
// would end.
void SetupController::WaitForWorker() {
  if (worker_.get_id() == std::this_thread::get_id()) return;
  while (WorkerRunning()) window_.AnswerSentMessages(kWorkerWaitSliceMs);
  JoinWorker();
}

void SetupController::JoinStartReport() {
  if (startReport_.joinable()) startReport_.join();
}
