// The installation of a downloaded package, in its fixed order: stop the
// product's processes, settle the program folder, unpack, make the
// shortcuts, start the token step, open the finish page, run the product's
// main executable with "/install", write the uninstall entry and hand over
// to the finish. The setup window runs it on its installation worker thread
// and answers, through IInstallWindow, for what belongs to the window, the
// statistics and the finish.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/product_config.h"
#include "system/read_at_source.h"
#include "system/result_codes.h"

class IInstallWindow {
 public:
  virtual ~IInstallWindow() = default;
  // The window's finished state (page 2 of the flow).
  virtual void EnterFinishedState() = 0;
  // The plain message box "Install Failed!", caption "ERROR", button OK,
  // owned by the window.
  virtual void ShowInstallFailedBox() = 0;
  // The statistics record: failure with the error number and name, success,
  // and the report at the end of the installation.
  virtual void ReportInstallFailure(int error, const std::string& errorName) = 0;
  virtual void ReportInstallSuccess() = 0;
  virtual void ReportInstallEnd() = 0;
  // The finish page in the browser, told whether this is a new installation.
  virtual void OpenFinishPage(bool newInstall) = 0;
  // Starts the product with " --installmode --runapp" and closes the setup.
  virtual void StartInstalledProduct() = 0;
  // The cookie-token lookup of the token step (on the token thread).
  virtual void LookUpCookieToken(const std::wstring& programFolder) = 0;
  // A line for the information view; dropped while the view is off.
  virtual void WriteInfoView(const std::string& text) = 0;
};

// The window's members the installation reads.
struct InstallChoices {
  std::wstring packagePath;  // for the log: the package is read through `package`
  // The downloaded package, held open since its verification; every byte
  // the installation takes from it is read through this.
  std::shared_ptr<const IReadAtSource> package;
  // Set when the user cancels: the installation stops at the next file, and
  // runs, opens and starts nothing after that. May be null.
  const std::atomic<bool>* cancel = nullptr;
  std::wstring programFolder;  // as chosen
  bool is64Edition = false;
  bool joinPlan = false;         // the plan check box
  bool desktopShortcut = false;  // the desktop check box
  bool runAfterInstall = false;  // the run-after-installation check box
  std::string option;            // run options
  std::string source;
  std::string appFrom;
  int downloadSeconds = 0;
  std::string version;      // of the version resource; empty: "1.0.0.0"
  std::string releaseDate;  // of the version resource
};

// Polls of the main executable (100 ms apart) before it is ended.
constexpr int kMainExePolls = 1800;

class PackageInstaller {
 public:
  PackageInstaller(IInstallWindow& window, InstallChoices choices,
                   std::shared_ptr<const IProductConfig> config = GetProductConfig());
  // Waits for the token step.
  virtual ~PackageInstaller();
  PackageInstaller(const PackageInstaller&) = delete;
  PackageInstaller& operator=(const PackageInstaller&) = delete;

  // The installation order. True when the package was unpacked (the product
  // is then installed and registered). False as well when it was cancelled
  // (Cancelled()): nothing is reported then, a new installation's files are
  // removed again and an earlier installation keeps what it has.
  bool Install();
  bool Cancelled() const { return choices_.cancel != nullptr && choices_.cancel->load(); }

  // The window's operations, in its table's order.
  virtual bool RunMainExeInstall(const std::wstring& programFolder, const std::wstring& mainExeName,
                                 bool newInstall, bool& restartRequired);
  virtual HResult InstallFile(const std::wstring& packagePath, const std::wstring& programFolder);
  // The same over the held package (what Install calls when it has one).
  virtual HResult InstallFile(const IReadAtSource& package, const std::wstring& programFolder);
  virtual bool MoveDelayRemoveFiles(const std::wstring& programFolder, bool& restartRequired);
  virtual bool IsNewInstall(const std::wstring& programFolder);
  virtual bool IsRestartRequiredByExitCode(uint32_t exitCode);

  // The unpack callback: events of unpack_events.h move the progress.
  void OnInstallProgress(int code, int value);

  int InstallProgress() const { return progress_.load(); }  // per mille
  bool InstallSucceeded() const { return installSucceeded_.load(); }
  bool TokenCheckerDone() const { return checkerDone_.load(); }
  bool RestartRequired() const { return restartRequired_; }
  const std::wstring& ProgramFolder() const { return programFolder_; }
  std::string RandomToken() const;
  void SetRandomToken(const std::string& token);
  // Blocks until the token step (when started) has ended.
  void WaitForTokenChecker();

  // Tests: replaces the real waits (polls, pauses, the token step's wait).
  void SetWaitForTesting(std::function<void(unsigned milliseconds)> wait);

 private:
  void StartTokenChecker(const std::wstring& programFolder);
  // The end of a cancelled installation (see Install).
  bool EndCancelled(bool newInstall, const class FolderSnapshot* before, bool shortcutsMade);

  IInstallWindow& window_;
  const InstallChoices choices_;
  // The package, let go once the unpacking has ended.
  std::shared_ptr<const IReadAtSource> package_;
  const std::shared_ptr<const IProductConfig> config_;
  std::function<void(unsigned)> wait_;

  std::wstring programFolder_;
  bool restartRequired_ = false;
  std::atomic<int> progress_{0};
  std::atomic<bool> installSucceeded_{false};
  std::atomic<bool> checkerDone_{false};
  mutable std::mutex tokenLock_;
  std::string randomToken_;
  std::thread tokenChecker_;
};
