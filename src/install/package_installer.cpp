/*
 * Runs one installation from an opened package. It closes the product's processes, settles the
 * program folder, decides whether this is a new installation, unpacks, then makes shortcuts,
 * refreshes shell icons and sets a token for the main executable. Unpack is the main path;
 * RunMainExe and Register work from the folder and main executable name that Unpack settles. The
 * token checker runs on its own thread, joined before any new start, before a cancel removes
 * files, and in the destructor. For a new installation, everything made is recorded in made_ so
 * that a cancel between steps takes away exactly that. Progress reaches the observer on a 0-1000
 * scale.
 */
#include "install/package_installer.h"

#include <chrono>
#include <utility>
#include <vector>

#include "config/product_answers.h"
#include "install/install_error.h"
#include "install/made_entries.h"
#include "install/main_exe_params.h"
#include "install/package_unpack.h"
#include "install/registration_names.h"
#include "install/shell_icons.h"
#include "install/shortcuts.h"
#include "install/token_checker.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_key.h"
#include "install/uninstall_lookup.h"
#include "install/unpack_events.h"
#include "system/com_scope.h"
#include "system/file_io.h"
#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/processes.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

namespace {

constexpr unsigned kPollIntervalMs = 100;
// At most 10 pauses of kPollIntervalMs for a process that has left the process list to report its
// final exit code.
constexpr int kExitSettlePolls = 10;
constexpr unsigned kEventPauseMs = 200;
constexpr int kShellIconRefreshes = 3;

// The default wait. SetWaitForTesting replaces it, and the token checker gets whichever wait is
// set when it starts.
void RealWait(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

PackageInstaller::PackageInstaller(IInstallObserver& observer, InstallChoices choices,
                                   std::shared_ptr<const IProductConfig> config)
    : observer_(observer),
      choices_(std::move(choices)),
      package_(choices_.package),
      config_(std::move(config)),
      wait_(&RealWait),
      programFolder_(choices_.programFolder) {}

// Joins the checker thread first: it calls back into observer_ and writes checkerDone_, so it must
// not outlive this object.
PackageInstaller::~PackageInstaller() {
  WaitForTokenChecker();
  com_.reset();
}

void PackageInstaller::SetWaitForTesting(std::function<void(unsigned)> wait) {
  wait_ = std::move(wait);
}

std::string PackageInstaller::RandomToken() const {
  // Guarded by tokenLock_ so that a read and SetRandomToken on different threads never overlap.
  std::lock_guard<std::mutex> hold(tokenLock_);
  return randomToken_;
}

void PackageInstaller::SetRandomToken(const std::string& token) {
  std::lock_guard<std::mutex> hold(tokenLock_);
  randomToken_ = token;
}

void PackageInstaller::WaitForTokenChecker() {
  if (tokenChecker_.joinable()) tokenChecker_.join();
}

InstallResult PackageInstaller::Unpack() {
  const IProductConfig& config = *config_;
  const bool is64 = choices_.is64Edition;
  WriteLog("Do Install File : %s", WideToOem(choices_.packagePath).c_str());
  CloseNamedProcesses(config.GetProcessNames());

  std::wstring folder = choices_.programFolder;
  // A typed-in folder that does not exist is replaced by a path built from the product's install
  // folder name for the chosen edition.
  if (!FileExists(folder)) {
    GetProgramFilesSubPath(AnsiToWide(config.GetInstallFolderName()), false, is64, folder);
  }
  programFolder_ = folder;
  WriteLog("Install Path : %s", WideToOem(folder).c_str());

  newInstall_ = IsNewInstall(folder);
  if (newInstall_) {
    // baseMade is judged before anything is written: the folder counts as made by this run only
    // when neither a folder nor a link stands at the path now.
    made_ = std::make_unique<MadeEntries>(folder, !FileExists(folder) && !IsLinkOrJunction(folder));
  }

  CloseNamedProcesses(config.GetProcessNames());
  WriteLog("Begin depack file.\n");
  if (!MoveDelayRemoveFiles(folder, restartRequired_)) WriteLog("process Before Install Error.\n");
  // Made again by the step above whatever was there.
  if (made_ && FileExists(PathJoin(folder, L"InstallerTemp"))) made_->Add({L"InstallerTemp"});
  if (Cancelled()) return EndCancelled(false);
  // Without the held package there is nothing to read: the file is never
  // opened again by its name.
  const UnpackResult unpacked =
      package_ ? InstallFile(*package_, folder) : UnpackResult{kE_POINTER, kInstallPointNull, {}};
  package_.reset();  // the unpacking has ended: the package is let go
  installSucceeded_ = unpacked.code >= 0;
  // kE_ABORT is treated as a cancel, not a failure, so it takes the removal path rather than
  // Failed.
  if (unpacked.code == kE_ABORT || Cancelled()) {
    installSucceeded_ = false;
    return EndCancelled(false);
  }
  if (unpacked.code < 0) return Failed(unpacked);

  // Progress is pinned at 1000 whatever the last unpack event said. From here programFolder_ is
  // the folder the unpack result reports, and the later steps use it.
  progress_ = 1000;
  programFolder_ = unpacked.programFolder;
  mainExe_ = AnsiToWide(is64 ? config.GetMainExeName64() : config.GetMainExeName32());
  // COM is held from here for the shortcut step and released in RunMainExe, EndCancelled or the
  // destructor.
  com_ = std::make_unique<ComLibraryScope>();
  if (Cancelled()) return EndCancelled(false);
  MakeShortcuts();

  // From here a cancel must also remove the shortcuts just made, hence true.
  if (Cancelled()) return EndCancelled(true);
  StartTokenChecker(programFolder_);
  for (int i = 0; i < kShellIconRefreshes; ++i) RefreshShellIcons();
  WriteLog("Refresh Icons Finish.");

  if (Cancelled()) return EndCancelled(true);
  // The token is set last on success. RunMainExeInstall later passes it as the /ID option.
  SetRandomToken(NewRandomToken());
  return Result(InstallStatus::kInstalled, unpacked.error);
}

InstallResult PackageInstaller::Failed(const UnpackResult& unpacked) {
  // %0X prints the negative code's bits as unsigned hex: -1 shows as FFFFFFFF.
  WriteLog("Install File FAILED error code = %0X, last error = %d.\n",
           static_cast<unsigned>(unpacked.code), unpacked.error);
  return Result(InstallStatus::kFailed, unpacked.error);
}

InstallResult PackageInstaller::Result(InstallStatus status, int error) const {
  InstallResult result;
  result.status = status;
  result.error = error;
  result.errorName = InstallErrorName(error);
  result.programFolder = programFolder_;
  result.newInstall = newInstall_;
  return result;
}

void PackageInstaller::MakeShortcuts() {
  ShortcutRecord record;
  record.programFolder = programFolder_;
  record.mainExeName = mainExe_;
  record.shortcutName =
      AnsiToWide(GetShortcutName(*config_, choices_.is64Edition, config_->GetProductName()));
  record.desktop = choices_.desktopShortcut;
  MakeInstallShortcuts(record, choices_.is64Edition);
}

bool PackageInstaller::RunMainExe() {
  // A cancel before the main executable runs still undoes a new installation, shortcuts included.
  if (Cancelled()) {
    EndCancelled(true);
    return false;
  }
  RunMainExeInstall(programFolder_, mainExe_, newInstall_, restartRequired_);
  com_.reset();
  return true;
}

void PackageInstaller::Register() {
  // Both ticks give kCfgFlagDesktopShortcut | kCfgFlagJoinPlan in one value; neither gives 0.
  const int cfgFlags = (choices_.desktopShortcut ? kCfgFlagDesktopShortcut : 0) |
                       (choices_.joinPlan ? kCfgFlagJoinPlan : 0);
  WriteUninstallEntry(MakeUninstallEntryInput(*config_, choices_.is64Edition, programFolder_,
                                              choices_.version, choices_.releaseDate, cfgFlags));
}

InstallResult PackageInstaller::EndCancelled(bool shortcutsMade) {
  WriteLog("Install cancelled : new(%d).\n", newInstall_ ? 1 : 0);
  // An update into an existing installation is left as it is; only a new installation is rolled
  // back.
  if (newInstall_) {
    WaitForTokenChecker();  // it reads the folder that goes now
    if (made_) made_->RemoveAll();
    if (shortcutsMade) {
      const std::wstring name =
          AnsiToWide(GetShortcutName(*config_, choices_.is64Edition, config_->GetProductName()));
      RemoveOldShortcuts(name);
      // The desktop shortcut file is removed by its name plus ".lnk", apart from
      // RemoveOldShortcuts.
      DeleteShortcutFile(DESKTOP, name + L".lnk");
    }
    WriteLog("Install cancelled : the new files are removed.\n");
  }
  com_.reset();
  // A cancel always reports kInstallNoError, so its errorName is "NoError".
  return Result(InstallStatus::kCancelled, kInstallNoError);
}

void PackageInstaller::StartTokenChecker(const std::wstring& programFolder) {
  WaitForTokenChecker();  // one step at a time
  checkerDone_ = false;
  TokenCheckerCalls calls;
  calls.lookUpCookieToken = [this](const std::wstring& folder) {
    observer_.LookUpCookieToken(folder);
  };
  calls.wait = wait_;
  // programFolder and calls are copied into the thread. this is captured, so the object must stay
  // alive until the join.
  tokenChecker_ = std::thread([this, programFolder, calls] {
    RunTokenChecker(programFolder, calls);
    checkerDone_ = true;
  });
}

bool PackageInstaller::RunMainExeInstall(const std::wstring& programFolder,
                                         const std::wstring& mainExeName, bool newInstall,
                                         bool& restartRequired) {
  const std::wstring exe = PathJoin(programFolder, mainExeName);
  WriteLog("Run MainExe.exe /install");
  // When no executable is found, nothing is started and restartRequired is left as it was.
  if (exe.empty() || !FileExists(exe)) {
    WriteLog("Run exe failed. main exe con't found\n.");
    return false;
  }
  MainExeParamsInput input;
  input.joinPlan = choices_.joinPlan;
  input.token = RandomToken();
  input.newInstall = newInstall;
  input.appFrom = choices_.appFrom;
  input.option = choices_.option;
  input.source = choices_.source;
  input.downloadSeconds = choices_.downloadSeconds;
  const std::string params = BuildMainExeParams(input);
  WriteLog("Run Install Params: %s.\n", params.c_str());

  ProcessHandle process;
  const intptr_t started = StartElevated(exe, AnsiToWide(params), kShowHide, process);
  uint32_t exitCode = 0;
  int waitCount = 0;
  bool running = false;
  if (ShellStartSucceeded(started)) {
    // The process is looked up by executable name, so any running process of that name keeps the
    // wait going. The wait lasts up to kMainExePolls pauses of 100 ms.
    running = IsProcessRunning(mainExeName);
    // A cancel stops the waiting (the main executable is left to finish).
    while (running && waitCount < kMainExePolls && !Cancelled()) {
      wait_(kPollIntervalMs);
      ++waitCount;
      running = IsProcessRunning(mainExeName);
    }
    if (!running) {
      // Gone from the process list, it may still be finishing its exit:
      // give it a few polls to settle its exit code.
      uint32_t code = 0;
      // A failing GetExitCode ends the loop with exitCode still 0. Otherwise there are up to 11
      // reads with 10 pauses, until a code other than kStillActive appears.
      for (int settle = 0; process.GetExitCode(code); ++settle) {
        if (code != kStillActive) {
          exitCode = code;
          break;
        }
        if (settle == kExitSettlePolls) break;
        wait_(kPollIntervalMs);
      }
      process.Close();
    }
  }
  WriteLog("Run main exe install : ExitCode(%d), nWaitCount(%d).\n", static_cast<int>(exitCode),
           waitCount);
  // Still running after the poll limit, and not after a cancel, the started process is ended, but
  // only while its handle still reports it active.
  if (running && !Cancelled()) {
    uint32_t code = 0;
    if (process.GetExitCode(code) && code == kStillActive) process.Terminate(0);
  }
  // exitCode stays 0 when the start failed or the code never settled.
  restartRequired = IsRestartRequiredByExitCode(exitCode);
  return true;
}

UnpackResult PackageInstaller::InstallFile(const IReadAtSource& package,
                                           const std::wstring& programFolder) {
  // Progress events go to OnInstallProgress, and the unpacker polls Cancelled to stop. made_ is
  // null for an update, so nothing is recorded then.
  const UnpackResult result = UnpackPackage(
      package, [this](int code, int value, void*) { OnInstallProgress(code, value); },
      programFolder.c_str(), true, [this] { return Cancelled(); }, made_.get());
  WriteLog("Install File Result %0X", static_cast<unsigned>(result.code));
  return result;
}

bool PackageInstaller::MoveDelayRemoveFiles(const std::wstring& programFolder,
                                            bool& restartRequired) {
  restartRequired = false;
  const std::wstring work = PathJoin(programFolder, L"InstallerTemp");
  // InstallerTemp is emptied and made again on every run, which is why Unpack records it as made
  // even when it was there before.
  if (!programFolder.empty() && !work.empty()) {
    DeleteFolderTree(work);
    CreateDirectoryChain(work);
  }
  WriteLog("Begin move file of delay remove.\n");
  const std::vector<std::wstring> names = SplitNameList(config_->GetLockedFileNames());
  WriteLog("move file %d\n", static_cast<int>(names.size()));
  for (const std::wstring& name : names) {
    const std::wstring from = PathJoin(programFolder, name);
    // Names absent from the folder are skipped. A move failure is only logged, so this step always
    // returns true.
    if (from.empty() || !FileExists(from)) continue;
    const std::wstring to = PathJoin(work, name);
    uint32_t error = 0;
    if (!MoveFileCopyAllowed(from, to, error)) {
      // The error number is printed as a pointer-sized hex value.
      WriteLog("MoveFileEx error : %p. old=%s, new=%s\n",
               reinterpret_cast<void*>(static_cast<uintptr_t>(error)), WideToOem(from).c_str(),
               WideToOem(to).c_str());
    }
  }
  WriteLog("end move file of delay remove.\n");
  return true;
}

bool PackageInstaller::IsNewInstall(const std::wstring& programFolder) {
  // Any one of three traces marks an existing installation: uninstall.exe in the folder, an
  // existing install path recorded under the uninstall key, or the product's folder under the
  // AppData path.
  const bool hasOldVersion = FileExists(PathJoin(programFolder, L"uninstall.exe"));
  WriteLog("Begin IsNewInstall : bHasOldVersion (%d)\n", hasOldVersion ? 1 : 0);
  bool oldPathExists = false;
  if (!hasOldVersion) {
    const std::wstring oldPath =
        GetOldVersionInstallPath(UninstallKeyName(*config_, choices_.is64Edition));
    oldPathExists = !oldPath.empty() && FileExists(oldPath);
  }
  if (hasOldVersion || oldPathExists) {
    WriteLog("IsNewInstall : bHasOldVersion(%d).\n", hasOldVersion ? 1 : 0);
    return false;
  }
  std::wstring appData;
  if (GetAppDataPath(appData)) {
    const std::wstring dataFolder = PathJoin(appData, GetProductFolderName(*config_));
    if (!dataFolder.empty() && FileExists(dataFolder)) {
      WriteLog("IsNewInstall : appdata folder\n");
      return false;
    }
  }
  return true;
}

bool PackageInstaller::IsRestartRequiredByExitCode(uint32_t /*exitCode*/) { return false; }

// Progress is kept on a 0-1000 scale. kUnpackProgressSet values over 1000 are ignored.
// kUnpackProgress is scaled by ten, so 45 gives 450 and a negative value gives 0.
void PackageInstaller::OnInstallProgress(int code, int value) {
  switch (code) {
    case kUnpackStarted:
      progress_ = 0;
      break;
    case kUnpackProgressSet:
      if (value <= 1000) progress_ = value;
      break;
    case kUnpackProgress:
      progress_ = value * 10 < 0 ? 0 : value * 10;
      break;
    case kUnpackFinished:
      progress_ = 1000;
      // Finished and failed both pause kEventPauseMs before the observer hears the new progress.
      installSucceeded_ = true;
      wait_(kEventPauseMs);
      break;
    case kUnpackFailed:
      observer_.OnUnpackFailed();
      installSucceeded_ = false;
      wait_(kEventPauseMs);
      break;
    default:  // kUnpackArchiveError and anything else move nothing
      return;
  }
  // Every handled event reports the current progress, a failure included.
  observer_.OnInstallProgress(progress_.load());
}
