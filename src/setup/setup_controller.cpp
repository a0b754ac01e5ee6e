#include "setup/setup_controller.h"

#include <utility>
#include <vector>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "download/descriptor.h"
#include "download/error_codes.h"
#include "install/registration_names.h"
#include "setup/download_stats.h"
#include "setup/progress_sampler.h"
#include "setup/run_report.h"
#include "setup/web_params.h"
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace {

// The installation worker asks the downloader for its state once a second.
constexpr unsigned kPollMs = 1000;
// Pauses of the worker after a finished download and before the unpacking.
constexpr unsigned kAfterDownloadMs = 2000;
constexpr unsigned kBeforeInstallMs = 1000;
// The closing worker waits up to 30 seconds (60 polls of 500 ms) for the
// token step before it sends the end report.
constexpr int kTokenStepPolls = 60;
constexpr unsigned kTokenStepPollMs = 500;
// The folder box's text is cut to this many characters before it is used.
constexpr size_t kMaxFolderLength = 519;
// The free-space check's estimate of the installed size: the package holds
// about 30 % of what it unpacks to, and a tenth more is kept free. The share
// is the double sum 0.1 + 0.2 (0.30000000000000004, one step above 0.3): the
// required megabytes have always been computed with exactly this value.
constexpr double kPackedShare = 0.1 + 0.2;
static_assert(kPackedShare == 0.30000000000000004, "the share the check has always used");
constexpr double kFreeSpaceMargin = 1.1;
// How long the window thread waits for sent messages at a time while it
// waits for the installation worker.
constexpr unsigned kWorkerWaitSliceMs = 50;

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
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
  if (base.empty()) return more;
  const wchar_t last = base.back();
  return (last == L'\\' || last == L'/') ? base + more : base + L"\\" + more;
}

}  // namespace

bool ParseReleaseText(const std::string& text, const std::wstring& officialText,
                      ReleaseInfo& info) {
  if (text.size() < 6) return false;
  info.label = ReplaceAll(AnsiToWide(text), L"official", officialText);
  const std::string narrow = WideToOem(info.label);
  std::vector<std::string> words;
  std::string word;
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

uint64_t RequiredSpaceMB(uint64_t packageSize, const std::wstring& folder) {
  double required = static_cast<double>(packageSize) / kPackedShare * kFreeSpaceMargin;
  // The package itself is downloaded below the Downloads folder, on drive C.
  if (folder.find(L"C:\\") != std::wstring::npos) required += static_cast<double>(packageSize);
  const auto bytes = static_cast<uint64_t>(required);
  return static_cast<uint64_t>(static_cast<double>(bytes) / 1024.0 / 1024.0);
}

std::wstring StartButtonArguments(const std::string& option, const std::string& source) {
  std::wstring arguments = L" --installmode";
  if (!option.empty()) arguments += L" --option " + AnsiToWide(option);
  if (!source.empty()) arguments += L" --installsource " + AnsiToWide(source);
  return arguments;
}

SetupController::SetupController(ISetupWindow& window, ISetupServices& services,
                                 std::shared_ptr<const IProductConfig> config)
    : window_(window), services_(services), config_(std::move(config)) {}

SetupController::~SetupController() {
  closing_ = true;
  StopDownload();
  JoinWorker();
  JoinStartReport();
  std::lock_guard<std::mutex> hold(lock_);
  downloader_.reset();
  install_.reset();  // joins the token step, which uses the record
}

std::wstring SetupController::Text(TextId id) const {
  const wchar_t* text = GetLocalizedText(id);
  return text ? std::wstring(text) : std::wstring();
}

std::string SetupController::KeyName() const { return UninstallKeyName(*config_, is64Edition_); }

void SetupController::OnInitDialog(const SetupIdentity& identity) {
  pageState_ = kPageWelcome;
  is64Edition_ = services_.Is64BitEdition();
  installOption_ = identity.installOption;
  installSource_ = identity.installSource;
  appFrom_ = identity.appFrom;

  // The read logs the value it found.
  savedChoices_ = services_.ReadSavedChoices(KeyName());

  // The descriptor's file size is the package size of the free-space check.
  const std::string descriptor = services_.LoadDescriptorText(is64Edition_);
  DownloadItem item;
  if (!descriptor.empty() &&
      LoadDescriptorText(descriptor.c_str(), item) == DownloadError::NoError) {
    packageSize_ = item.FileSize();
  }

  window_.SetChecked(kCtrlAcceptCheck, true);
  window_.SetChecked(kCtrlRunAfterCheck, true);
  window_.SetChecked(kCtrlCustomCheck, false);
  window_.SetChecked(kCtrlDesktopCheck, (savedChoices_ & kChoiceDesktop) != 0);
  window_.SetChecked(kCtrlJoinCheck, (savedChoices_ & kChoiceJoin) != 0);
  desktopChoice_ = (savedChoices_ & kChoiceDesktop) != 0;
  joinChoice_ = (savedChoices_ & kChoiceJoin) != 0;
  ProposeProgramFolder();
  ShowCustomOptions(false);
  window_.SetControlText(kCtrlCountdownText, L"");
  SetPage(kPageWelcome);

  ReadReleaseText();
  CreateStatsRecord(identity);
  startReport_ = std::thread([this] { SendStartReportWithRetries(); });
  window_.SetTimer(kCountdownTimer, kCountdownPeriodMs);
}

void SetupController::SendStartReportWithRetries() { stats_->SendStartReport(closing_); }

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
    ProgressSnapshot snapshot;
    if (downloadFinished_ || closing_ || !GetDownloadProgress(snapshot)) return false;
    sample = MakeProgressSample(snapshot, services_.TickCount(), downloadStartTick_, usedFallback_);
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
    case kCmdAccept: {
      const bool ticked = !window_.IsChecked(kCtrlAcceptCheck);
      window_.SetChecked(kCtrlAcceptCheck, ticked);
      window_.EnableControl(kCtrlInstallButton, ticked);
      return 1;
    }
    case kCmdLicense:
      OpenTermsPage();
      return 1;
    case kCmdBrowse:
      return 0;  // the window shows its folder dialog, then TakeBrowsedFolder
    case kCmdDesktop: {
      const bool ticked = !window_.IsChecked(kCtrlDesktopCheck);
      window_.SetChecked(kCtrlDesktopCheck, ticked);
      desktopChoice_ = ticked;
      return 1;
    }
    case kCmdJoin: {
      const bool ticked = !window_.IsChecked(kCtrlJoinCheck);
      window_.SetChecked(kCtrlJoinCheck, ticked);
      joinChoice_ = ticked;
      return 1;
    }
    case kCmdPrivacy:
      OpenPrivacyPage();
      return 1;
    case kCmdRunAfter:
      window_.SetChecked(kCtrlRunAfterCheck, !window_.IsChecked(kCtrlRunAfterCheck));
      return 1;
    default:
      return 0;
  }
}

void SetupController::OnTimer(int id) {
  if (id == kCountdownTimer) OnCountdownTick();
}

void SetupController::OnCountdownTick() {
  // The close question's message loop still delivers the timer: while the
  // user is asked whether to cancel, the countdown holds instead of starting
  // the installation behind the question.
  if (askingClose_) return;
  window_.SetControlText(kCtrlCountdownText,
                         ReplaceAll(Text(TextId::kCountdown), L"XXX", std::to_wstring(countdown_)));
  if (--countdown_ >= 0) return;
  window_.KillTimer(kCountdownTimer);
  autoStarted_ = true;
  OnBtnInstall();
}

void SetupController::OnCustomCheck() {
  const bool open = !window_.IsChecked(kCtrlCustomCheck);
  window_.SetChecked(kCtrlCustomCheck, open);
  ShowCustomOptions(open);
}

void SetupController::ShowCustomOptions(bool open) {
  static const SetupControl kOptions[] = {kCtrlAcceptCheck,  kCtrlLicenseLink,   kCtrlBrowseButton,
                                          kCtrlDesktopCheck, kCtrlRunAfterCheck, kCtrlJoinCheck,
                                          kCtrlPrivacyLink};
  if (open) {
    window_.KillTimer(kCountdownTimer);  // for good: nothing starts it again
    window_.ShowControl(kCtrlCountdownText, false);
  }
  if (open != customOpen_) {
    window_.SetDesignHeight(kSetupDesignHeight + (open ? kCustomOptionsHeight : 0));
  }
  customOpen_ = open;
  window_.EnableControl(kCtrlPathEdit, open);
  window_.ShowControl(kCtrlPathEdit, open);
  for (SetupControl control : kOptions) window_.ShowControl(control, open);
  window_.Invalidate();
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
  const int page = pageState_;
  WriteLog("SetupDlg::OnBtnInstall, eInstall(%d).\n", page);
  if (page == kPageFinished) {
    startedByButton_ = true;
    RunProduct(StartButtonArguments(installOption_, installSource_));
    window_.PostClose();
    return;
  }
  if (page != kPageWelcome && page != kPageFailed) {
    WriteLog("OnBtnInstall(what ?\?\?)");
    return;
  }
  if (!PreInstallCheck()) return;
  WriteLog("OnBtnInstall(OnInstall)");
  ShowCustomOptions(false);
  window_.ShowControl(kCtrlCustomCheck, false);
  window_.ShowControl(kCtrlVersionLabel, false);
  savedChoices_ = (window_.IsChecked(kCtrlDesktopCheck) ? kChoiceDesktop : 0) +
                  (window_.IsChecked(kCtrlJoinCheck) ? kChoiceJoin : 0);
  SetPage(kPageWorking);
  animKind_ = kAnimDownloading;
  pageState_ = kPageWorking;
  JoinWorker();  // a failed attempt's worker has ended or is ending
  workerRunning_ = true;
  worker_ = std::thread([this] {
    DoInstall();
    workerRunning_ = false;
  });
}

bool SetupController::PreInstallCheck() {
  const std::wstring title = GetProductNameWide();
  auto refuse = [&](TextId text) {
    window_.ShowMessage(title, Text(text), Text(TextId::kOk));
    return false;
  };
  if (is64Edition_ && !services_.IsX64System()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(TextId::kOnly64BitSystems);
  }
  if (!services_.IsSystemSupported()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(TextId::kSystemUnsupported);
  }
  std::wstring folder = window_.GetFolderText();
  if (folder.size() > kMaxFolderLength) folder.resize(kMaxFolderLength);
  services_.CreateDirectoryChain(folder);
  WriteLog("Install Path Info : %s .", WideToOem(folder).c_str());
  if (folder.empty() || !services_.FolderExists(folder)) return refuse(TextId::kInvalidPath);

  // Compared with the proposed folder, not with the one before: a folder
  // taken from the folder dialog is stored at once, and would otherwise be
  // reported as unchanged.
  std::wstring proposed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    proposed = proposedFolder_;
    programFolder_ = folder;
  }
  const uint64_t required = RequiredSpaceMB(packageSize_, folder);
  const uint64_t free = services_.FreeSpaceMB(folder[0]);
  WriteLog("FreeSpace Info : %lld MB in %s .", static_cast<long long>(free),
           WideToAnsi(folder).c_str());
  if (free <= required) return refuse(TextId::kNotEnoughSpace);
  if (folder != proposed) pathChanged_ = true;
  return true;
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
      window_.ShowControl(kCtrlInstallButton, allowEnd_);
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

void SetupController::DoInstall() {
  installing_ = true;
  if (stats_) stats_->MarkStarted();
  bool havePackage;
  {
    std::lock_guard<std::mutex> hold(lock_);
    havePackage = package_ != nullptr;
  }
  if (!havePackage && !Download()) return;
  if (closing_) return;
  Install();
}

void SetupController::StopDownload() {
  std::lock_guard<std::mutex> hold(lock_);
  if (downloader_) downloader_->Stop();
}

bool SetupController::GetDownloadProgress(ProgressSnapshot& snapshot) {
  std::lock_guard<std::mutex> hold(lock_);
  return downloader_ && downloader_->GetProgress(snapshot) >= 0;
}

int SetupController::InstallProgress() {
  std::lock_guard<std::mutex> hold(lock_);
  return install_ ? install_->Progress() : 0;
}

// The download half; true when the package is there and the installation
// may start.
bool SetupController::Download() {
  std::wstring file = AnsiToWide(config_->GetProductName());
  if (!versionNumber_.empty()) file += L"(" + AnsiToWide(versionNumber_) + L")";
  file += L".exe";
  // Wide from the folder query to the open: no code page and no cut on the
  // way. An empty target (a link where the folders should be) fails the
  // download at the open.
  const std::wstring target = services_.DownloadTarget(file);
  if (target.empty()) WriteLog("SetupDlg::DoInstall no safe download folder.\n");

  std::unique_ptr<IDownloader> engine = services_.CreateDownloader();
  if (!engine) {
    WriteLog("SetupDlg::DoInstall pDownload = NULL.\n");
    return false;
  }
  if (stats_) stats_->OnDownloadStart();
  downloadEnded_ = false;
  downloadFinished_ = false;
  alreadyComplete_ = false;
  downloadPercent_ = 0;
  engine->SetCallback(
      [this](int32_t event, intptr_t a, intptr_t b) { return OnDownloadEvent(event, a, b); });

  const std::string descriptor = services_.LoadDescriptorText(is64Edition_);
  if (descriptor.empty()) {
    pageState_ = kPageFailed;
    SetPage(kPageFailed);
    return false;
  }
  IDownloader* running = engine.get();
  {
    std::lock_guard<std::mutex> hold(lock_);
    downloader_ = std::move(engine);
  }
  // The window may have closed meanwhile: the closing sequence stops the
  // downloader it finds, so one made after that is not started at all.
  if (!closing_) running->StartFromText(descriptor.data(), descriptor.size(), target);
  downloadStartTick_ = services_.TickCount();

  while (!closing_ && (running->IsDownloading() || !downloadEnded_)) {
    usedFallback_ = running->IsUsingFallback();
    services_.Sleep(kPollMs);
  }
  if (closing_) {
    // Cancelled: the engine stops and its threads are waited for here, so
    // none of them calls back into a controller that goes away. The end
    // report then says the download was cancelled.
    running->Stop();
    std::unique_ptr<IDownloader> cancelled;
    {
      std::lock_guard<std::mutex> hold(lock_);
      cancelled = std::move(downloader_);
    }
    cancelled.reset();
    return false;
  }
  downloadSeconds_ = static_cast<int>((services_.TickCount() - downloadStartTick_) / 1000);
  services_.Sleep(kAfterDownloadMs);
  if (alreadyComplete_) downloadSeconds_ = 1;

  const int32_t result = running->GetState();
  WriteLog("Download Finish Result : %s(%d).\n", result == kStateFinished ? "succeed" : "failed",
           result);
  // The package as the engine wrote and verified it, still held by that
  // handle and checked once more through it: what is installed is what was
  // verified.
  std::shared_ptr<const IReadAtSource> package(running->TakeVerifiedFile());
  const bool packageOk = result == kStateFinished && package != nullptr;
  DownloadOutcome outcome;
  {
    std::vector<MirrorRecord> all, used;
    std::vector<UrlSizeRecord> sizes;
    std::vector<FallbackUseRecord> fallbacks;
    running->GetAllUrlInfo(all);
    running->GetUsedUrls(used);
    running->GetUrlSizes(sizes);
    running->GetFallbackRecords(fallbacks);
    BuildMirrorStats(all, used, sizes, fallbacks, outcome);
  }
  outcome.fallbackKB = running->GetFallbackKB();
  outcome.downloadOk = result == kStateFinished && packageOk;
  outcome.downloadErrorCode = running->GetErrorCode();
  outcome.downloadErrorText = running->GetErrorText();
  if (result == kStateFinished && !packageOk) {
    outcome.downloadErrorCode = static_cast<int32_t>(DownloadError::CheckHashError);
    outcome.downloadErrorText = DownloadErrorName(DownloadError::CheckHashError);
  }
  outcome.curlError = running->GetCurlError();
  outcome.lastFailLink = running->GetLastFailLink();
  outcome.repairLink = running->GetRepairLink();
  if (stats_) stats_->OnDownloadEnd(outcome);
  downloadOk_ = outcome.downloadOk;
  usedFallback_ = running->IsUsingFallback();
  running->Stop();
  // The engine's destructor waits for its threads; nothing of it runs after.
  std::unique_ptr<IDownloader> finished;
  {
    std::lock_guard<std::mutex> hold(lock_);
    finished = std::move(downloader_);
  }
  finished.reset();

  if (closing_) return false;
  if (outcome.downloadOk) {
    WriteLog("Begin install...\n");
    {
      std::lock_guard<std::mutex> hold(lock_);
      packagePath_ = target;
      package_ = std::move(package);
    }
    SetPage(kPageWorking);
    pageState_ = kPageWorking;
    animKind_ = kAnimInstalling;
    services_.Sleep(kBeforeInstallMs);
    return true;
  }
  // A descriptor newer than this setup: the engine fails with error code 2
  // (its state then reads 4, so the state alone would never show the
  // out-of-date message).
  if (result == kStateVersionRejected ||
      outcome.downloadErrorCode == static_cast<int32_t>(DownloadError::NeedUpdateDownload)) {
    WriteLog("Download Failed. App need update.\n");
    window_.ShowPlainMessage(Text(TextId::kInstallerOutOfDate), L"ERROR");
  } else {
    WriteLog("Download Failed. Show retry.\n");
  }
  pageState_ = kPageFailed;
  SetPage(kPageFailed);
  return false;
}

void SetupController::Install() {
  InstallChoices choices;
  {
    std::lock_guard<std::mutex> hold(lock_);
    choices.packagePath = packagePath_;
    choices.package = package_;
    choices.programFolder = programFolder_;
  }
  choices.cancel = &closing_;
  choices.is64Edition = is64Edition_;
  choices.joinPlan = window_.IsChecked(kCtrlJoinCheck);
  choices.desktopShortcut = window_.IsChecked(kCtrlDesktopCheck);
  choices.runAfterInstall = window_.IsChecked(kCtrlRunAfterCheck);
  choices.option = installOption_;
  choices.source = installSource_;
  choices.appFrom = appFrom_;
  choices.version = releaseLabel_.empty() ? std::string() : versionNumber_;
  choices.releaseDate = releaseDate_;
  choices.downloadSeconds = downloadSeconds_;
  runAfterInstall_ = choices.runAfterInstall;

  std::unique_ptr<ISetupServices::IInstallRun> run = services_.CreateInstallRun(*this, choices);
  ISetupServices::IInstallRun* installing = run.get();
  {
    std::lock_guard<std::mutex> hold(lock_);
    install_ = std::move(run);
  }
  if (stats_) stats_->OnInstallStart();
  const bool ok = installing->Install();
  installOk_ = ok;
  // Cancelled: the record keeps the installation open, so the end report
  // says it was cancelled.
  if (!ok && closing_) installCancelled_ = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
    package_.reset();  // the unpacking has ended
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    programFolder_ = installing->ProgramFolder();
  }
  if (ok) animKind_ = kAnimFinished;
  if (!ok) runAfterInstall_ = false;
}

int SetupController::OnDownloadEvent(int32_t event, intptr_t a, intptr_t b) {
  switch (event) {
    case kEventProgress: {
      const auto done = static_cast<uint32_t>(a);
      const auto total = static_cast<uint32_t>(b);
      if (total != 0) downloadPercent_ = static_cast<int>(done * 100.0 / total);
      break;
    }
    case kEventFailed:
      downloadEnded_ = true;
      break;
    case kEventFinished:
      downloadFinished_ = true;
      if (b == 1 && a == 0) alreadyComplete_ = true;
      downloadEnded_ = true;
      break;
    default:
      break;
  }
  return 1;
}

void SetupController::OnBtnClose() {
  WriteLog("OnBtnClose(user close)");
  OnClose();
}

int SetupController::OnClose() {
  if (closing_) return 0;  // a close that ran while a question was open
  const int page = pageState_;
  if (page != kPageFinished && page != kPageFailed) {
    askingClose_ = true;
    const bool yes = window_.AskQuestion(GetProductNameWide(), Text(TextId::kCancelProcessQuestion),
                                         Text(TextId::kYes), Text(TextId::kNo));
    askingClose_ = false;
    // The question's message loop may have run the whole close meanwhile
    // (the installation ended and closed the window): its end report went
    // out once, and the dialog is ended already.
    if (!yes || closing_) return 0;
  }
  window_.Hide();
  closing_ = true;
  closeDone_ = false;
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
  if (!allowEnd_) return false;
  window_.Hide();
  closing_ = true;
  StopDownload();
  WaitForWorker();
  window_.EndDialog();
  return true;
}

FinishOptions SetupController::BuildFinishOptions() const {
  FinishOptions options;
  options.downloadDone = downloadEnded_;
  options.autoInstall = autoStarted_;
  options.runApp = runAfterInstall_ ? false : startedByButton_.load();
  options.changeInstallPath = pathChanged_;
  options.addPlan = joinChoice_;
  options.createDesktop = desktopChoice_;
  options.autoRunApp = runAfterInstall_ && productStarted_;
  options.shellExecuteResult = thankYouResult_;
  return options;
}

void SetupController::CloseWorker() {
  StopDownload();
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
  closeDone_ = true;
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
  while (workerRunning_) window_.AnswerSentMessages(kWorkerWaitSliceMs);
  JoinWorker();
}

void SetupController::JoinStartReport() {
  if (startReport_.joinable()) startReport_.join();
}

void SetupController::EnterFinishedState() {
  pageState_ = kPageFinished;
  SetPage(kPageFinished);
}

void SetupController::ShowInstallFailedBox() {
  window_.ShowPlainMessage(L"Install Failed!", L"ERROR");
}

void SetupController::ReportInstallFailure(int error, const std::string& errorName) {
  allowEnd_ = false;
  SetPage(kPageFinished);
  if (stats_) stats_->OnInstallEnd(false, error, errorName, false);
}

void SetupController::ReportInstallSuccess() {
  allowEnd_ = true;
  if (stats_) stats_->OnInstallEnd(true, 0, std::string(), thankYouResult_ > 32);
}

void SetupController::ReportInstallEnd() {
  animKind_ = kAnimFinished;
  SetPage(kPageFinished);
  if (stats_) stats_->OnInstallEnd(true, 0, std::string(), thankYouResult_ > 32);
}

void SetupController::OpenFinishPage(bool newInstall) {
  ShowFinishWebPage(newInstall, services_.LegacyProductFound());
}

void SetupController::StartInstalledProduct() {
  RunProduct(L" --installmode --runapp");
  if (!closing_) window_.PostClose();
}

void SetupController::LookUpCookieToken(const std::wstring& programFolder) {
  if (stats_) stats_->LookUpCookieToken(programFolder);
}

void SetupController::WriteInfoView(const std::string& text) { window_.WriteInfoView(text); }

int SetupController::ShowFinishWebPage(bool newInstall, bool legacyFound) {
  WriteLog("ShowFinishWebPage bNewFlag(%d)", newInstall ? 1 : 0);
  if (!newInstall) return 0;
  std::string url = GetThankYouUrl(*config_, is64Edition_, legacyFound) + versionText_;
  WriteLog("ShowFinishWebPage : bNewFlag.\n");
  url = MakePageLink(url, LinkParams(), true, legacyFound ? kCampaignLegacy : kCampaignThankYou);
  WriteLog("thankyou url: %s\n", url.c_str());
  const intptr_t result = services_.OpenUrl(url);
  thankYouResult_ = static_cast<int32_t>(result);
  if (stats_) stats_->OnThankYouPage(result > 32);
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
  WriteLog("Run Kes!!! %s", WideToOem(path).c_str());
  services_.RunAsShellUser(path, arguments);
  productStarted_ = true;
  WriteLog("Finish and Close Setup!");
}
