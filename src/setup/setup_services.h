// The setup flow's services over the real system layer: resources, the
// download engine, the package installer, one attempt of each report,
// folders, the shell. The Windows window and the host flow both use it; tests
// of the flow's decisions use fakes instead.
#pragma once
#include <mutex>
#include <set>
#include <string>

#include "setup/flow_services.h"

class SystemSetupServices : public ISetupServices {
 public:
  std::string LoadDescriptorText(bool is64Edition) override;
  std::string LoadReleaseText(bool is64Edition) override;
  std::unique_ptr<IDownloader> CreateDownloader() override;
  std::unique_ptr<IInstallRun> CreateInstallRun(IInstallObserver& observer,
                                                const InstallChoices& choices) override;
  bool SendStartReport(StatsRecord& record) override;
  bool SendEndReport(StatsRecord& record, const FinishOptions& options) override;
  void LookUpCookieToken(StatsRecord& record, const std::wstring& programFolder) override;
  bool Is64BitEdition() override;
  bool IsX64System() override;
  bool IsSystemSupported() override;
  bool CreateDirectoryChain(const std::wstring& folder) override;
  bool FolderExists(const std::wstring& folder) override;
  bool IsSafeProgramFolder(const std::wstring& folder) override;
  uint64_t FreeSpaceMB(wchar_t drive) override;
  std::wstring DownloadTarget(const std::wstring& file) override;
  std::wstring OldVersionInstallPath(const std::string& keyName) override;
  std::wstring ProgramFilesSubPath(const std::wstring& sub, bool native) override;
  int ReadSavedChoices(const std::string& keyName) override;
  bool LegacyProductFound() override;
  bool ListFolder(const std::wstring& folder, std::wstring& names) override;
  intptr_t OpenUrl(const std::string& url) override;
  bool RunAsShellUser(const std::wstring& program, const std::wstring& arguments) override;
  std::string MachineId() override;
  std::string RegisteredEmail() override;
  std::string CachedToken() override;
  void Sleep(unsigned milliseconds) override;
  uint32_t TickCount() override;

 private:
  // The program folders this run made (with the protected access list):
  // they need no check of an existing folder.
  std::mutex madeLock_;
  std::set<std::wstring> madeFolders_;  // (madeLock_)
};
