// The installation of a downloaded package, in its fixed order, as three
// steps that the setup's flow runs one after the other on its installation
// worker: Unpack (stop the product's processes, settle the program folder,
// unpack, make the shortcuts, start the token step), RunMainExe (the
// product's main executable with "/install") and Register (the uninstall
// entry). Each step returns what it did; what the window, the statistics and
// the finish make of it is the flow's business. While a step runs, the
// installer tells an IInstallObserver how far the unpacking is.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/product_config.h"
#include "install/package_unpack.h"
#include "system/read_at_source.h"
#include "system/result_codes.h"

class ComLibraryScope;
class MadeEntries;

// What the installation reports while it runs.
class IInstallObserver {
 public:
  virtual ~IInstallObserver() = default;
  // The unpacking moved to `perMille` (also when it started, ended or failed).
  virtual void OnInstallProgress(int perMille) = 0;
  // The unpacking failed; called before the progress of that failure.
  virtual void OnUnpackFailed() = 0;
  // The token step's cookie-token lookup (on the token thread).
  virtual void LookUpCookieToken(const std::wstring& programFolder) = 0;
};

enum class InstallStatus {
  kInstalled,  // the step did its work
  kFailed,     // the unpacking failed: nothing follows
  kCancelled,  // the user cancelled: nothing follows, a new installation's files are gone
};

// What the unpacking step did.
struct InstallResult {
  InstallStatus status = InstallStatus::kFailed;
  int error = 0;               // the install error (install_error.h) of a failure
  std::string errorName;       // its name for the statistics
  std::wstring programFolder;  // the folder the files went to
  bool newInstall = false;     // no earlier installation was found
};

// The window's members the installation reads.
struct InstallChoices {
  std::wstring packagePath;  // for the log: the package is read through `package`
  // The downloaded package, held open since its verification; every byte
  // the installation takes from it is read through this.
  std::shared_ptr<const IReadAtSource> package;
  // True once the user cancelled: the installation stops at the next file,
  // and runs and makes nothing after that. May be empty.
  std::function<bool()> cancelled;
  std::wstring programFolder;  // as chosen
  bool is64Edition = false;
  bool joinPlan = false;         // the plan check box
  bool desktopShortcut = false;  // the desktop check box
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
  PackageInstaller(IInstallObserver& observer, InstallChoices choices,
                   std::shared_ptr<const IProductConfig> config = GetProductConfig());
  // Waits for the token step.
  virtual ~PackageInstaller();
  PackageInstaller(const PackageInstaller&) = delete;
  PackageInstaller& operator=(const PackageInstaller&) = delete;

  // The steps, in their order; each after the one before it succeeded.
  // Unpack: processes, folder, files, shortcuts, token step, shell icons.
  InstallResult Unpack();
  // The main executable with "/install"; false when the installation was
  // cancelled before it (the new files are then gone again).
  bool RunMainExe();
  // The uninstall entry: the product can be removed once its main
  // executable has run, even after a cancel.
  void Register();

  bool Cancelled() const { return choices_.cancelled && choices_.cancelled(); }

  virtual bool RunMainExeInstall(const std::wstring& programFolder, const std::wstring& mainExeName,
                                 bool newInstall, bool& restartRequired);
  // Unpacks the held package into `programFolder`.
  virtual UnpackResult InstallFile(const IReadAtSource& package, const std::wstring& programFolder);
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
  void MakeShortcuts();
  // The end of a cancelled installation: a new installation's files and
  // shortcuts go again, an earlier installation keeps what it has.
  InstallResult EndCancelled(bool shortcutsMade);
  InstallResult Failed(const UnpackResult& unpacked);
  InstallResult Result(InstallStatus status, int error) const;

  IInstallObserver& observer_;
  const InstallChoices choices_;
  // The package, let go once the unpacking has ended.
  std::shared_ptr<const IReadAtSource> package_;
  const std::shared_ptr<const IProductConfig> config_;
  std::function<void(unsigned)> wait_;

  std::wstring programFolder_;
  std::wstring mainExe_;
  bool newInstall_ = false;
  // What a new installation made in its folder: a cancel takes away that,
  // and only that.
  std::unique_ptr<MadeEntries> made_;
  // COM is initialised on the worker from the shortcuts to the main
  // executable's run.
  std::unique_ptr<ComLibraryScope> com_;
  bool restartRequired_ = false;
  std::atomic<int> progress_{0};
  std::atomic<bool> installSucceeded_{false};
  std::atomic<bool> checkerDone_{false};
  mutable std::mutex tokenLock_;
  std::string randomToken_;
  std::thread tokenChecker_;
};
