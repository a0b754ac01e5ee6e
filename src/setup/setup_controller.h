// The setup window's controller, without Windows: it runs the flow
// (setup_flow.h) over the window, the custom options, the checks before the
// installation, the download step, the installation's steps, the closing
// sequence, the statistics reports and the finish (thank-you page, links,
// starting the product).
//
// The window (SetupDlg on Windows, a scripted window in tests) delivers
// commands, timer ticks and WM_CLOSE here and carries out what the controller
// asks of it through ISetupWindow. Everything else the flow touches (the
// engine, the installation, the report service, the shell, folders, sleeps)
// is reached through ISetupServices, so tests replace it with fakes.
//
// Threads: the window thread calls the On* operations; the installation
// worker (a thread owned here) runs DoInstall; the engine's threads call the
// download step. The closing sequence stops the download and joins the
// worker (and with it the engine's threads) before the end report, so no
// thread outlives the objects it uses.
//
// Where to look: the pages and their transitions in setup_flow.h, the
// download in download_step.h, the installation's steps in
// install/package_installer.h, the options in custom_options.h, the checks
// in pre_install_checks.h, the end report's facts in run_report.h. The
// window's events are in setup_controller.cpp, the run's steps (MakeRunSteps
// reads the run top to bottom) in setup_controller_run.cpp, the finish's
// pages and the product's start in setup_finish.cpp.
#pragma once
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/text_id.h"
#include "install/package_installer.h"
#include "setup/custom_options.h"
#include "setup/download_step.h"
#include "setup/flow_services.h"
#include "setup/page_link.h"
#include "setup/release_text.h"
#include "setup/run_steps.h"
#include "setup/setup_flow.h"
#include "setup/setup_window.h"
#include "stats/stats_record.h"

class RunReport;
struct RunFacts;

// Values the controller reads once when the window opens.
struct SetupIdentity {
  std::string installOption;
  std::string installSource;
  std::string appFrom = "official";
  std::string runId;    // the run identifier; empty: a new GUID text
  std::string logPath;  // of the install log
};

// `more` after `base` with one backslash between them (none added after a
// separator that is there).
std::wstring AppendPath(const std::wstring& base, const std::wstring& more);

// Start-button arguments: " --installmode", " --option X", " --installsource Y".
std::wstring StartButtonArguments(const std::string& option, const std::string& source);

class SetupController : private IInstallObserver {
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

  // Finish.
  int ShowFinishWebPage(bool newInstall, bool legacyFound);
  void RunProduct(const std::wstring& arguments);
  void OpenTermsPage();
  void OpenPrivacyPage();

  // Blocks until the installation worker ended.
  void JoinWorker();
  // Waits for the start-report thread (tests, shutdown).
  void JoinStartReport();

  // State read by the painting and by tests.
  const SetupFlow& Flow() const { return flow_; }
  DownloadStep& Download() { return download_; }
  const CustomOptions& Options() const { return options_; }
  int InstallProgress();  // per mille
  std::wstring ProgramFolder();
  std::string VersionNumber() const { return versionNumber_; }
  uint64_t PackageSize() const { return packageSize_; }
  FinishOptions BuildFinishOptions() const;

 private:
  // IInstallObserver (installation worker and token thread).
  void OnInstallProgress(int perMille) override;
  void OnUnpackFailed() override;
  void LookUpCookieToken(const std::wstring& programFolder) override;

  std::wstring Text(TextId id) const;
  void ProposeProgramFolder();
  void ReadReleaseText();
  void CreateStatsRecord(const SetupIdentity& identity);
  void SendStartReportWithRetries();
  // What the finish and the option links add to a page's address.
  PageLinkParams LinkParams();
  std::string KeyName() const;

  void OnCountdownTick();
  void OnCustomCheck();
  // The installation worker's body: the run's steps.
  void DoInstall();
  // What one step of a run leaves for the next (installation worker only).
  struct RunState {
    ISetupServices::IInstallRun* install = nullptr;
    InstallResult unpacked;
  };
  // The run's steps in order: the download, the unpacking, the thank-you
  // page, the main exe, the registration and the finish.
  std::vector<RunStep> MakeRunSteps(RunState& state);
  StepEnd UnpackStep(RunState& state);
  void OnUnpackStepFailed(const RunState& state);
  StepEnd MainExeStep(ISetupServices::IInstallRun& run);
  StepEnd RegisterStep(ISetupServices::IInstallRun& run);
  StepEnd FinishStep();
  // An installation cancelled on its way (the unpacking or the main exe):
  // the record keeps the installation open, so the end report says so.
  void OnInstallCancelled();
  // The facts of the end report; the record that holds them exists from
  // OnInitDialog on, before anything sets one.
  RunFacts& Facts() const;
  // The closing sequence: stop, wait, end report, the folder's list.
  void CloseWorker();
  // The controls of a page (the flow holds the page itself).
  void SetPage(int page);
  void StartWorker();
  // The download step: done when the package is there (downloaded now or
  // before) and the installation may start.
  StepEnd DownloadPackageStep();
  void OnDownloadFailed();
  InstallChoices MakeInstallChoices();
  // Closes the window at once when the flow says so (window thread).
  void CloseNow();
  // Waits on the window thread for the worker, answering what the worker
  // sends to the window meanwhile.
  void WaitForWorker();
  bool WorkerRunning();

  ISetupWindow& window_;
  ISetupServices& services_;
  const std::shared_ptr<const IProductConfig> config_;

  SetupFlow flow_;
  CustomOptions options_;
  DownloadStep download_;
  bool is64Edition_ = false;
  uint64_t packageSize_ = 0;
  int downloadSeconds_ = 0;  // worker only

  std::string versionText_ = "1.0.0.0";
  std::string versionNumber_ = "1.0.0.1";
  std::string releaseDate_;
  std::wstring releaseLabel_;
  std::string installOption_, installSource_, appFrom_;

  // Guards programFolder_, proposedFolder_, packagePath_, package_ and install_.
  mutable std::mutex lock_;
  std::wstring programFolder_;
  // The folder the window opened with; the end report's "changed" compares
  // the folder of the installation with it.
  std::wstring proposedFolder_;
  std::wstring packagePath_;
  // The verified package, held from the download's end until the
  // installation has read it.
  std::shared_ptr<const IReadAtSource> package_;
  std::unique_ptr<ISetupServices::IInstallRun> install_;

  // The run's statistics: the one writer of its record.
  std::unique_ptr<RunReport> stats_;
  std::thread startReport_;
  std::thread worker_;
  // Ready once the worker's body has returned.
  std::future<void> workerDone_;
};
