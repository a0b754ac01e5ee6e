/*
 * Carries out ISetupServices with the system helpers, mostly by forwarding each call to one
 * helper. The resource loaders trim the stored texts at their first NUL. PackageInstallRun wraps a
 * PackageInstaller so the controller drives the unpacking, main exe, registration and progress
 * through IInstallRun. The one piece of state kept is the set of folders this run created, guarded
 * by madeLock_: CreateDirectoryChain fills it and IsSafeProgramFolder accepts those folders
 * without asking the system check.
 */
#include "setup/setup_services.h"

#include <chrono>
#include <thread>

#include "config/product_answers.h"
#include "config/product_config.h"
#include "install/uninstall_key.h"
#include "install/uninstall_lookup.h"
#include "resources/resource_ids.h"
#include "setup/system_support.h"
#include "stats/cookie_token.h"
#include "stats/machine_identity.h"
#include "stats/registered_email.h"
#include "stats/user_token.h"
#include "system/file_io.h"
#include "system/file_search.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/privileges.h"
#include "system/program_folder.h"
#include "system/resource_loader.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"
#include "system/tick_count.h"
#include "system/windows_version.h"

namespace {

// Worked cases: bytes "abc\0" give "abc", bytes without a NUL are kept whole, and a failed load
// gives an empty string.
std::string LoadText(int id, const wchar_t* type) {
  std::string bytes;
  if (!LoadTextResource(id, type, bytes)) return std::string();
  // The loader keeps a terminating NUL; the texts end before it.
  const size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  return bytes;
}

// The package installer's steps.
class PackageInstallRun : public ISetupServices::IInstallRun {
 public:
  // The observer is held by the installer, so it must outlive this run; the controller passes
  // itself.
  PackageInstallRun(IInstallObserver& observer, const InstallChoices& choices)
      : installer_(observer, choices) {}
  InstallResult Unpack() override { return installer_.Unpack(); }
  bool RunMainExe() override { return installer_.RunMainExe(); }
  void Register() override { installer_.Register(); }
  int Progress() override { return installer_.InstallProgress(); }
  bool TokenStepDone() override { return installer_.TokenCheckerDone(); }

 private:
  PackageInstaller installer_;
};

}  // namespace

std::string SystemSetupServices::LoadDescriptorText(bool is64Edition) {
  return LoadText(is64Edition ? IDR_DESCRIPTOR_64 : IDR_DESCRIPTOR_32, L"xml");
}

std::string SystemSetupServices::LoadReleaseText(bool is64Edition) {
  return LoadText(is64Edition ? IDR_RELEASE_TEXT_64 : IDR_RELEASE_TEXT_32, L"TXT");
}

std::unique_ptr<IDownloader> SystemSetupServices::CreateDownloader() {
  IDownloader* made = nullptr;
  // A failed creation gives nullptr; otherwise the unique_ptr takes ownership of the engine's
  // object.
  if (!::CreateDownloader(&made)) return nullptr;
  return std::unique_ptr<IDownloader>(made);
}

std::unique_ptr<ISetupServices::IInstallRun> SystemSetupServices::CreateInstallRun(
    IInstallObserver& observer, const InstallChoices& choices) {
  return std::make_unique<PackageInstallRun>(observer, choices);
}

bool SystemSetupServices::SendStartReport(StatsRecord& record) { return record.SendStartReport(); }

bool SystemSetupServices::SendEndReport(StatsRecord& record, const FinishOptions& options) {
  return record.SendEndReport(options);
}

void SystemSetupServices::LookUpCookieToken(StatsRecord& record,
                                            const std::wstring& programFolder) {
  ::LookUpCookieToken(record, WideToAnsi(programFolder));
}

bool SystemSetupServices::Is64BitEdition() { return ::Is64BitEdition(); }
bool SystemSetupServices::IsX64System() { return ::IsX64System(); }
bool SystemSetupServices::IsSystemSupported() { return ::IsSystemSupported(); }
bool SystemSetupServices::CreateDirectoryChain(const std::wstring& folder) {
  const bool existed = ::FileExists(folder);
  const bool made = MakeProgramFolderChain(folder);
  // A folder is recorded only when it was absent before and exists afterwards, even if the helper
  // reported failure; a folder that already existed is never recorded.
  if (!existed && ::FileExists(folder)) {
    std::lock_guard<std::mutex> hold(madeLock_);
    madeFolders_.insert(folder);
  }
  return made;
}
bool SystemSetupServices::FolderExists(const std::wstring& folder) { return ::FileExists(folder); }
bool SystemSetupServices::IsSafeProgramFolder(const std::wstring& folder) {
  {
    // Made by this run with the protected access list (the folder button
    // makes the folder before the installation starts).
    std::lock_guard<std::mutex> hold(madeLock_);
    // Exact string match: the same folder spelled differently (case, trailing backslash) goes on
    // to the system check.
    if (madeFolders_.count(folder) != 0) return true;
  }
  return ::IsSafeProgramFolder(folder);
}
uint64_t SystemSetupServices::FreeSpaceMB(wchar_t drive) { return GetDiskFreeSpaceMB(drive); }

std::wstring SystemSetupServices::DownloadTarget(const std::wstring& file) {
  // The folder chain is made refusing links (the profile is the user's to
  // write); the target itself is opened held by the engine.
  return GetDownloadsSubPath(GetProductFolderName(), file, true);
}

std::wstring SystemSetupServices::OldVersionInstallPath(const std::string& keyName) {
  return GetOldVersionInstallPath(keyName);
}

std::wstring SystemSetupServices::ProgramFilesSubPath(const std::wstring& sub, bool native) {
  std::wstring path;
  GetProgramFilesSubPath(sub, false, native, path);
  return path;
}

int SystemSetupServices::ReadSavedChoices(const std::string& keyName) {
  return ReadSetupCfgFlag(keyName);
}

bool SystemSetupServices::LegacyProductFound() {
  // Reads the process-wide product config, not the controller's.
  return HasUninstallEntry(GetProductConfig()->GetLegacyProductName());
}

bool SystemSetupServices::ListFolder(const std::wstring& folder, std::wstring& names) {
  std::vector<std::wstring> found;
  // On failure names is left as it was.
  if (!FindMatchingFiles(folder, L"*.*", found)) return false;
  names.clear();
  for (const std::wstring& name : found) {
    if (name == L"." || name == L"..") continue;
    // Each name is followed by '|', e.g. a folder with a.txt and b gives "a.txt|b|"; an empty
    // folder gives "" and true.
    names += name + L"|";
  }
  return true;
}

intptr_t SystemSetupServices::OpenUrl(const std::string& url) {
  // As the desktop user: the browser, and the handler the user's registry
  // names for it, never run with the setup's rights.
  const UrlOpenResult opened = OpenUrlAsShellUser(AnsiToWide(url), kShowActivated);
  // Without a desktop user the page is only logged as not opened; the shell result is returned as
  // it stands.
  if (opened.noDesktopUser) WriteLog("Open url : no desktop user found, the page is not opened.\n");
  return opened.shellResult;
}

bool SystemSetupServices::RunAsShellUser(const std::wstring& program,
                                         const std::wstring& arguments) {
  return ::RunAsShellUser(program, arguments, std::wstring(), kShowNormal);
}

std::string SystemSetupServices::MachineId() { return GetMachineId(); }
std::string SystemSetupServices::RegisteredEmail() {
  return GetRegisteredEmail(GetProductConfig()->GetBrandName());
}
std::string SystemSetupServices::CachedToken() { return GetCachedToken(); }

void SystemSetupServices::Sleep(unsigned milliseconds) {
  // Blocks the calling thread, whichever thread calls it.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A 32-bit millisecond count, so it wraps after about 49.7 days.
uint32_t SystemSetupServices::TickCount() { return GetTickCount32(); }
