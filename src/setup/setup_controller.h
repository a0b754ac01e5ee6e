// The setup window's decisions, without Windows: the countdown, the custom
// options, the checks before the installation, the download over the engine,
// the installation through the package installer, the pages, the closing
// sequence, the remembered choices, the statistics reports and the finish
// (thank-you page, links, starting the product).
//
// The window (SetupDlg on Windows, a scripted window in tests) delivers
// commands, timer ticks and WM_CLOSE here and carries out what the controller
// asks of it through ISetupWindow. Everything else the flow touches (the
// engine, the installation, the report service, the shell, folders, sleeps)
// is reached through ISetupServices, so tests replace it with fakes.
//
// Threads: the window thread calls the On* operations; the installation
// worker (a std::thread owned here) runs DoInstall; the engine's threads call
// OnDownloadEvent. The closing sequence stops the download and joins the
// worker (and with it the engine's threads) before the end report, so no
// thread outlives the objects it uses.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/text_id.h"
#include "download/downloader.h"
#include "install/package_installer.h"
#include "setup/page_link.h"
#include "stats/stats_record.h"

class RunReport;

// The pages of the setup window.
enum SetupPage : int32_t {
  kPageWelcome = 0,
  kPageWorking = 1,
  kPageFinished = 2,
  kPageFailed = 3,
};

// Animation kinds read by the painting.
enum SetupAnimation : int32_t {
  kAnimInstalling = 1,
  kAnimFinished = 3,
  kAnimDownloading = 4,
};

// The controls of the install pages.
enum SetupControl : int32_t {
  kCtrlInstallButton,
  kCtrlCloseButton,
  kCtrlMinimizeButton,
  kCtrlCountdownText,
  kCtrlLogo,
  kCtrlTitleImage,
  kCtrlTitleImageAlt,
  kCtrlVersionLabel,
  kCtrlCustomCheck,
  kCtrlAcceptCheck,
  kCtrlLicenseLink,
  kCtrlPathEdit,
  kCtrlBrowseButton,
  kCtrlDesktopCheck,
  kCtrlRunAfterCheck,
  kCtrlJoinCheck,
  kCtrlPrivacyLink,
  kSetupControlCount,
};

// Command values the controls send.
constexpr int kCmdClose = 1612;
constexpr int kCmdMinimize = 1613;
constexpr int kCmdInstall = 1614;
constexpr int kCmdCustom = 1615;
constexpr int kCmdAccept = 1616;
constexpr int kCmdLicense = 1617;
constexpr int kCmdBrowse = 1619;
constexpr int kCmdDesktop = 1620;
constexpr int kCmdJoin = 1622;
constexpr int kCmdPrivacy = 1623;
constexpr int kCmdRunAfter = 1631;

// The window's size in design pixels (96 dpi) with the custom options shut.
constexpr int kSetupDesignWidth = 622;
constexpr int kSetupDesignHeight = 405;
// The countdown to the automatic start: its timer's id, one tick a second,
// and the seconds it starts from.
constexpr int kCountdownTimer = 1;
constexpr unsigned kCountdownPeriodMs = 1000;
constexpr int kCountdownStart = 30;
// Extra design height of the window while the custom options are open.
constexpr int kCustomOptionsHeight = 175;
// Bits of the remembered choices (cfg_flag).
constexpr int kChoiceDesktop = 1;
constexpr int kChoiceJoin = 2;

// The window as the controller sees it. Check boxes keep their own state;
// the controller toggles them on their commands.
class ISetupWindow {
 public:
  virtual ~ISetupWindow() = default;
  virtual void ShowControl(SetupControl control, bool show) = 0;
  virtual void EnableControl(SetupControl control, bool enable) = 0;
  virtual void SetControlText(SetupControl control, const std::wstring& text) = 0;
  virtual void SetChecked(SetupControl control, bool checked) = 0;
  virtual bool IsChecked(SetupControl control) = 0;
  // Page 2's looks: the install button widened and recoloured as the start
  // button, the close and minimise buttons in their finished-page pictures.
  virtual void StyleFinishedPage() = 0;
  virtual std::wstring GetFolderText() = 0;
  virtual void SetFolderText(const std::wstring& folder) = 0;
  virtual void SetTimer(int id, unsigned periodMs) = 0;
  virtual void KillTimer(int id) = 0;
  // The window's design height (scaled by the window); moved only on change.
  virtual void SetDesignHeight(int height) = 0;
  virtual void Minimize() = 0;
  // Skinned question with two buttons: true for the first.
  virtual bool AskQuestion(const std::wstring& title, const std::wstring& text,
                           const std::wstring& yes, const std::wstring& no) = 0;
  // Skinned message with one button.
  virtual void ShowMessage(const std::wstring& title, const std::wstring& text,
                           const std::wstring& button) = 0;
  // Plain system message box (caption, OK), waited for.
  virtual void ShowPlainMessage(const std::wstring& text, const std::wstring& caption) = 0;
  // Asks the window to close later through its own message queue (WM_CLOSE
  // posted, never sent, so a worker never waits for the window thread).
  virtual void PostClose() = 0;
  // Answers the messages other threads send to the window while its thread
  // waits, for up to `milliseconds`; posted messages (clicks, timers, a
  // posted close) stay queued.
  virtual void AnswerSentMessages(unsigned milliseconds) = 0;
  // A line for the testers' information view; dropped while it is not open.
  virtual void WriteInfoView(const std::string& text) = 0;
  virtual void Hide() = 0;
  // Ends the dialog (called on the window thread by OnClose).
  virtual void EndDialog() = 0;
  // Something shown changed.
  virtual void Invalidate() = 0;
};

// What the flow does outside the window.
class ISetupServices {
 public:
  virtual ~ISetupServices() = default;
  // The download descriptor embedded for the edition; empty when missing.
  virtual std::string LoadDescriptorText(bool is64Edition) = 0;
  // The release text resource; empty when missing.
  virtual std::string LoadReleaseText(bool is64Edition) = 0;
  virtual std::unique_ptr<IDownloader> CreateDownloader() = 0;

  // One run of the installation order over a downloaded package.
  class IInstallRun {
   public:
    virtual ~IInstallRun() = default;
    virtual bool Install() = 0;
    virtual int Progress() = 0;        // per mille
    virtual bool TokenStepDone() = 0;  // the token step has ended
    virtual bool RestartRequired() = 0;
    virtual std::wstring ProgramFolder() = 0;
  };
  virtual std::unique_ptr<IInstallRun> CreateInstallRun(IInstallWindow& window,
                                                        const InstallChoices& choices) = 0;

  // One attempt of each report (RunReport makes up to ten, 500 ms apart;
  // the start report stops trying once the window closes).
  virtual bool SendStartReport(StatsRecord& record) = 0;
  virtual bool SendEndReport(StatsRecord& record, const FinishOptions& options) = 0;
  virtual void LookUpCookieToken(StatsRecord& record, const std::wstring& programFolder) = 0;

  virtual bool Is64BitEdition() = 0;
  virtual bool IsX64System() = 0;
  virtual bool IsSystemSupported() = 0;
  virtual bool CreateDirectoryChain(const std::wstring& folder) = 0;
  virtual bool FolderExists(const std::wstring& folder) = 0;
  virtual uint64_t FreeSpaceMB(wchar_t drive) = 0;
  virtual bool FileExists(const std::wstring& path) = 0;
  virtual void DeleteFile(const std::wstring& path) = 0;
  // Download target: the Downloads sub-folder of the product with `file`,
  // its folder chain made.
  virtual std::wstring DownloadTarget(const std::wstring& file) = 0;
  virtual std::wstring OldVersionInstallPath(const std::string& keyName) = 0;
  // Program Files (native view when `native`) + sub, not created.
  virtual std::wstring ProgramFilesSubPath(const std::wstring& sub, bool native) = 0;
  virtual int ReadSavedChoices(const std::string& keyName) = 0;
  virtual bool LegacyProductFound() = 0;
  // Entries of a folder ("*.*" without "." and ".."); false when unreadable.
  virtual bool ListFolder(const std::wstring& folder, std::wstring& names) = 0;

  // Shell: open a page (ShellExecuteW's answer), start a program as the
  // desktop user.
  virtual intptr_t OpenUrl(const std::string& url) = 0;
  virtual bool RunAsShellUser(const std::wstring& program, const std::wstring& arguments) = 0;
  virtual std::string MachineId() = 0;
  virtual std::string RegisteredEmail() = 0;
  virtual std::string CachedToken() = 0;

  virtual void Sleep(unsigned milliseconds) = 0;
  virtual uint32_t TickCount() = 0;
};

// Values the controller reads once when the window opens.
struct SetupIdentity {
  std::string installOption;
  std::string installSource;
  std::string appFrom = "official";
  std::string runId;    // the run identifier; empty: a new GUID text
  std::string logPath;  // of the install log
};

// The release text read as the version label wants it.
struct ReleaseInfo {
  std::string versionNumber;
  std::string releaseDate;
  std::wstring label;
};
// Splits a release text ("1.1.4.1 official (01/09/2022)"); every "official"
// of the label becomes `officialText`. False for a text shorter than 6.
bool ParseReleaseText(const std::string& text, const std::wstring& officialText, ReleaseInfo& info);

// Required megabytes for a package of `packageSize` bytes in `folder`.
uint64_t RequiredSpaceMB(uint64_t packageSize, const std::wstring& folder);

// Start-button arguments: " --installmode", " --option X", " --installsource Y".
std::wstring StartButtonArguments(const std::string& option, const std::string& source);

class SetupController : public IInstallWindow {
 public:
  SetupController(ISetupWindow& window, ISetupServices& services,
                  std::shared_ptr<const IProductConfig> config = GetProductConfig());
  // Stops what still runs and joins the workers.
  ~SetupController() override;
  SetupController(const SetupController&) = delete;
  SetupController& operator=(const SetupController&) = delete;

  // Window thread.
  void OnInitDialog(const SetupIdentity& identity);
  // Answers 1 when the command was handled.
  int OnCommand(int command);
  void OnTimer(int id);
  void OnCountdownTick();
  void OnCustomCheck();
  void ShowCustomOptions(bool open);
  void OnBtnInstall();
  bool PreInstallCheck();
  void OnBtnClose();
  // WM_CLOSE; answers 0.
  int OnClose();
  // IDCANCEL (Escape): while the end mask lets it (AllowEnd), ends at once,
  // without a question and without the end report, but only after the
  // download stopped and the worker ended. Answers whether it ended.
  bool OnCancel();
  // Takes a folder chosen in the folder dialog (appends the product's
  // folder name unless it is in it).
  void TakeBrowsedFolder(const std::wstring& chosen);
  void OpenTermsPage();
  void OpenPrivacyPage();

  // Engine threads.
  int OnDownloadEvent(int32_t event, intptr_t a, intptr_t b);

  // Any thread: controls of a page (the caller sets the page state).
  void SetPage(int page);

  // Finish.
  int ShowFinishWebPage(bool newInstall, bool legacyFound);
  void RunProduct(const std::wstring& arguments);

  // The worker's body (public for tests that drive it on their thread).
  void DoInstall();
  void CloseWorker();
  // Blocks until the installation worker ended.
  void JoinWorker();
  // The same on the window thread: answers what the worker sends to the
  // window meanwhile (see WaitForWorker in the source).
  void WaitForWorker();

  // State read by the painting and by tests.
  int PageState() const { return pageState_.load(); }
  int AnimKind() const { return animKind_.load(); }
  int DownloadPercent() const { return downloadPercent_.load(); }
  bool DownloadFinished() const { return downloadFinished_.load(); }
  bool Closing() const { return closing_.load(); }
  bool CloseDone() const { return closeDone_.load(); }
  int Countdown() const { return countdown_.load(); }
  int InstallProgress();
  bool AllowEnd() const { return allowEnd_.load(); }
  bool CustomOpen() const { return customOpen_; }
  int SavedChoices() const { return savedChoices_.load(); }
  uint64_t PackageSize() const { return packageSize_; }
  std::wstring ProgramFolder();
  std::string VersionNumber() const { return versionNumber_; }
  std::wstring ReleaseLabel() const { return releaseLabel_; }
  // The downloader's progress, for the download page (false when none).
  bool GetDownloadProgress(ProgressSnapshot& snapshot);
  bool UsedFallback() const { return usedFallback_.load(); }
  uint32_t DownloadStartTick() const { return downloadStartTick_.load(); }
  FinishOptions BuildFinishOptions() const;
  // Waits for the start-report thread (tests, shutdown).
  void JoinStartReport();

  // IInstallWindow (installation worker and token thread).
  void EnterFinishedState() override;
  void ShowInstallFailedBox() override;
  void ReportInstallFailure(int error, const std::string& errorName) override;
  void ReportInstallSuccess() override;
  void ReportInstallEnd() override;
  void OpenFinishPage(bool newInstall) override;
  void StartInstalledProduct() override;
  void LookUpCookieToken(const std::wstring& programFolder) override;
  void WriteInfoView(const std::string& text) override;

 private:
  std::wstring Text(TextId id) const;
  void ProposeProgramFolder();
  void ReadReleaseText();
  void CreateStatsRecord(const SetupIdentity& identity);
  bool Download();
  void Install();
  void StopDownload();
  std::string KeyName() const;
  void SendStartReportWithRetries();
  // What the finish and the option links add to a page's address.
  PageLinkParams LinkParams();

  ISetupWindow& window_;
  ISetupServices& services_;
  const std::shared_ptr<const IProductConfig> config_;

  std::atomic<int> pageState_{kPageWelcome};
  std::atomic<int> animKind_{kAnimDownloading};
  std::atomic<bool> closing_{false};
  // The close question is open (window thread only).
  bool askingClose_ = false;
  std::atomic<bool> closeDone_{false};
  std::atomic<bool> allowEnd_{true};
  std::atomic<bool> downloadFinished_{false};
  std::atomic<bool> downloadEnded_{false};
  std::atomic<bool> alreadyComplete_{false};
  std::atomic<int> downloadPercent_{0};
  std::atomic<bool> usedFallback_{false};
  std::atomic<bool> installing_{false};
  // The installation worker runs (set before it starts, cleared as it ends).
  std::atomic<bool> workerRunning_{false};
  std::atomic<int> countdown_{kCountdownStart};
  std::atomic<int> savedChoices_{0};
  std::atomic<uint32_t> downloadStartTick_{0};
  int downloadSeconds_ = 0;
  bool customOpen_ = false;
  bool is64Edition_ = false;
  uint64_t packageSize_ = 0;

  // Flags of the end report.
  std::atomic<bool> autoStarted_{false};
  std::atomic<bool> startedByButton_{false};
  std::atomic<bool> runAfterInstall_{false};
  std::atomic<bool> pathChanged_{false};
  std::atomic<bool> desktopChoice_{true};
  std::atomic<bool> joinChoice_{true};
  std::atomic<int32_t> thankYouResult_{-1};
  std::atomic<bool> downloadOk_{false};
  std::atomic<bool> installOk_{false};
  std::atomic<bool> productStarted_{false};
  std::atomic<bool> installCancelled_{false};

  std::string versionText_ = "1.0.0.0";
  std::string versionNumber_ = "1.0.0.1";
  std::string releaseDate_;
  std::wstring releaseLabel_;
  std::string installOption_, installSource_, appFrom_;

  // Guards programFolder_, proposedFolder_, packagePath_, package_, downloader_ and install_.
  mutable std::mutex lock_;
  std::wstring programFolder_;
  // The folder the window opened with; the end report's "changed" compares
  // the folder of the installation with it.
  std::wstring proposedFolder_;
  std::wstring packagePath_;
  // The verified package, held from the download's end until the
  // installation has read it.
  std::shared_ptr<const IReadAtSource> package_;
  std::unique_ptr<IDownloader> downloader_;
  std::unique_ptr<ISetupServices::IInstallRun> install_;
  bool tokenStepStarted_ = false;

  // The run's statistics: the one writer of its record.
  std::unique_ptr<RunReport> stats_;
  std::thread startReport_;
  std::thread worker_;
};
