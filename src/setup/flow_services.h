// What the setup flow does outside its window: resources, the download
// engine, the installation, the reports, folders, the shell, sleeps. The
// system's answers are SystemSetupServices (setup_services.h); tests of the
// flow's decisions use fakes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "install/package_installer.h"
#include "stats/stats_record.h"

// What the flow does outside the window.
class ISetupServices {
 public:
  virtual ~ISetupServices() = default;
  // The download descriptor embedded for the edition; empty when missing.
  virtual std::string LoadDescriptorText(bool is64Edition) = 0;
  // The release text resource; empty when missing.
  virtual std::string LoadReleaseText(bool is64Edition) = 0;
  virtual std::unique_ptr<IDownloader> CreateDownloader() = 0;

  // One installation of a downloaded package: the installer's steps, in
  // their order, each after the one before it succeeded.
  class IInstallRun {
   public:
    virtual ~IInstallRun() = default;
    virtual InstallResult Unpack() = 0;
    virtual bool RunMainExe() = 0;  // false: cancelled before it
    virtual void Register() = 0;
    virtual int Progress() = 0;        // per mille
    virtual bool TokenStepDone() = 0;  // the token step has ended
  };
  virtual std::unique_ptr<IInstallRun> CreateInstallRun(IInstallObserver& observer,
                                                        const InstallChoices& choices) = 0;

  // One attempt of each report (the controller makes up to ten, 500 ms
  // apart; the start report stops trying once the window closes).
  virtual bool SendStartReport(StatsRecord& record) = 0;
  virtual bool SendEndReport(StatsRecord& record, const FinishOptions& options) = 0;
  virtual void LookUpCookieToken(StatsRecord& record, const std::wstring& programFolder) = 0;

  virtual bool Is64BitEdition() = 0;
  virtual bool IsX64System() = 0;
  virtual bool IsSystemSupported() = 0;
  // Makes the missing folders of a program folder, each with the program
  // folder's protected access list.
  virtual bool CreateDirectoryChain(const std::wstring& folder) = 0;
  virtual bool FolderExists(const std::wstring& folder) = 0;
  // An existing folder may take the product: no link on its way, and no one
  // but the administrators may write in it.
  virtual bool IsSafeProgramFolder(const std::wstring& folder) = 0;
  virtual uint64_t FreeSpaceMB(wchar_t drive) = 0;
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

  // Shell: open a page as the desktop user (ShellExecuteW's kind of answer,
  // above 32 when opened), start a program as the desktop user.
  virtual intptr_t OpenUrl(const std::string& url) = 0;
  virtual bool RunAsShellUser(const std::wstring& program, const std::wstring& arguments) = 0;
  virtual std::string MachineId() = 0;
  virtual std::string RegisteredEmail() = 0;
  virtual std::string CachedToken() = 0;

  virtual void Sleep(unsigned milliseconds) = 0;
  virtual uint32_t TickCount() = 0;
};
