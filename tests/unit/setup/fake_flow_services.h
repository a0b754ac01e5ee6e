// Fakes of what the setup flow does outside its window, for the tests of
// the controller and of its steps: a download engine on a thread of its own,
// the installer's steps, and the services with their records.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/descriptor_writer.h"
#include "setup/flow_services.h"
#include "setup/setup_services.h"
#include "stats/json_doc.h"
#include "support/memory_read_at_source.h"
#include "system/install_log.h"

namespace setup_test {

using namespace std::chrono_literals;

// What the fake engine does once started.
struct EngineScript {
  // kAlreadyComplete: the target held the whole verified file already.
  enum Kind { kSucceed, kFail, kRunUntilStopped, kAlreadyComplete } kind = kSucceed;
  // GetErrorCode returns this as it is, whatever the kind, so a test can set it even for kSucceed.
  int32_t errorCode = 0;
};

// Shared record of every engine made, outliving the engines.
struct EngineLog {
  // These are counted by the constructor, StartFromText, Stop and the destructor, summed over
  // every engine FakeServices makes.
  std::atomic<int> made{0}, started{0}, stopped{0}, destroyed{0};
  // Counts events raised while alive is false. alive is one flag for all engines: each constructor
  // sets it and each destructor clears it, so it follows whichever engine was made or destroyed
  // last.
  std::atomic<int> eventsAfterDestruction{0};
  std::atomic<bool> alive{false};
  // Overwritten by each StartFromText, so it holds the target of the engine started last.
  std::wstring target;
  // Whether a finished engine hands a verified file over.
  bool fileThere = true;
  // The file handed over last.
  const IReadAtSource* handedOver = nullptr;
};

// A download engine on a thread of its own, as the real one: events come
// from that thread; the destructor stops and joins it.
class FakeEngine : public IDownloader {
 public:
  FakeEngine(EngineScript script, EngineLog& log) : script_(script), log_(log) {
    ++log_.made;
    log_.alive = true;
  }
  // stop_ is set before the join so that a kRunUntilStopped loop ends; without it the join would
  // never return. alive is cleared only after the join, so events from this engine's own thread
  // still count as alive.
  ~FakeEngine() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    log_.alive = false;
    ++log_.destroyed;
  }
  // The descriptor text is ignored. running_ is set before the thread starts, so IsDownloading
  // answers true as soon as this returns.
  HResult StartFromText(const char*, size_t, const std::wstring& target) override {
    ++log_.started;
    log_.target = target;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return kS_OK;
  }
  // Fails for any item, so only the StartFromText path can run a download.
  HResult BeginDownload(const DownloadItem&) override { return kE_FAIL; }
  // Only sets the flag and does not join. Only the kRunUntilStopped loop reads it, at its next
  // turn, about 2 ms later at most.
  HResult Stop() override {
    ++log_.stopped;
    stop_ = true;
    return kS_OK;
  }
  bool IsDownloading() override { return running_; }
  HResult SetCallback(const DownloadCallback& callback) override {
    callback_ = callback;
    return kS_OK;
  }
  // Each call returns a fresh default snapshot, so progress seen through this method never moves.
  std::shared_ptr<const ProgressSnapshot> Progress() override {
    return std::make_shared<const ProgressSnapshot>();
  }
  int32_t GetState() override { return state_; }
  bool IsUsingFallback() override { return false; }
  int32_t GetErrorCode() override { return script_.errorCode; }
  std::string GetErrorText() override { return "err"; }
  std::string GetLastFailLink() override { return ""; }
  std::string GetRepairLink() override { return ""; }
  int32_t GetCurlError() override { return 0; }
  void GetAllUrlInfo(std::vector<MirrorRecord>&) override {}
  void GetUsedUrls(std::vector<MirrorRecord>&) override {}
  double GetFallbackKB() override { return 0; }
  void GetUrlSizes(std::vector<UrlSizeRecord>&) override {}
  void GetFallbackRecords(std::vector<FallbackUseRecord>&) override {}
  // Returns nothing unless the script reached kStateFinished and the log allows a file. The raw
  // pointer kept in the log lets a test check that the caller passes the same object on; it stays
  // in the log after the file is freed.
  std::unique_ptr<IReadAtSource> TakeVerifiedFile() override {
    if (state_ != kStateFinished || !log_.fileThere) return nullptr;
    auto file = std::make_unique<MemoryReadAtSource>("package");
    log_.handedOver = file.get();
    return file;
  }

 private:
  // Runs on the engine thread, so the callback must be set before StartFromText.
  void Event(int32_t event, intptr_t a, intptr_t b) {
    if (!log_.alive) ++log_.eventsAfterDestruction;
    callback_(event, a, b);
  }
  // Every script first reports 50 of 200. The final state is stored before the finished or failed
  // event, so a callback that calls GetState or TakeVerifiedFile from that event already sees it.
  // running_ is cleared last, after the final event.
  void Run() {
    Event(kEventProgress, 50, 200);
    switch (script_.kind) {
      // Reports finished with 0 of 1 and no full-size progress event, as when nothing had to be
      // fetched.
      case EngineScript::kAlreadyComplete:
        state_ = kStateFinished;
        Event(kEventFinished, 0, 1);
        break;
      case EngineScript::kSucceed:
        Event(kEventProgress, 200, 200);
        state_ = kStateFinished;
        Event(kEventFinished, 200, 200);
        break;
      case EngineScript::kFail:
        state_ = kStateFailed;
        Event(kEventFailed, 0, 0);
        break;
      // Reports 60 of 200 every 2 ms until Stop or the destructor sets stop_, then ends failed
      // without raising any final event.
      case EngineScript::kRunUntilStopped:
        while (!stop_) {
          Event(kEventProgress, 60, 200);
          std::this_thread::sleep_for(2ms);
        }
        state_ = kStateFailed;
        break;
    }
    running_ = false;
  }

  EngineScript script_;
  EngineLog& log_;
  DownloadCallback callback_;
  std::thread thread_;
  // Atomic because the test thread writes them and the engine thread reads them, and the other way
  // round for running_.
  std::atomic<bool> stop_{false}, running_{false};
  std::atomic<int32_t> state_{kStateIdle};
};

// The installer's steps as the package installer takes them: the progress
// and the token step go to the observer, each step answers what it did.
class FakeInstallRun : public ISetupServices::IInstallRun {
 public:
  // The copy of the choices goes into the services' installs list when the run is made, before
  // Unpack. A non-null waitingForCancel selects the mode that ends only on cancel.
  FakeInstallRun(IInstallObserver& observer, InstallChoices choices, bool succeed,
                 std::vector<InstallChoices>& seen, std::function<void()> first,
                 std::atomic<bool>* waitingForCancel = nullptr)
      : observer_(observer),
        choices_(std::move(choices)),
        succeed_(succeed),
        first_(std::move(first)),
        waitingForCancel_(waitingForCancel) {
    seen.push_back(choices_);
  }
  // Calls first_ before anything else, then reports progress 0, then takes one of three endings.
  // The cancel mode waits, the failure mode calls OnUnpackFailed with error 7, and the success
  // mode reports 1000 and looks up the token in the folder with a trailing backslash. For example,
  // C:\Program Files\X becomes C:\Program Files\X\.
  InstallResult Unpack() override {
    if (first_) first_();
    InstallResult result;
    result.programFolder = choices_.programFolder;
    result.newInstall = true;
    observer_.OnInstallProgress(0);
    if (waitingForCancel_ != nullptr) {
      // Unpacks file after file until the cancel is asked for, then ends as
      // a cancelled installation does.
      *waitingForCancel_ = true;
      // Polls every millisecond while the cancelled callback is empty or answers false.
      while (!choices_.cancelled || !choices_.cancelled()) {
        std::this_thread::sleep_for(1ms);
      }
      result.status = InstallStatus::kCancelled;
      return result;
    }
    if (!succeed_) {
      observer_.OnUnpackFailed();
      result.status = InstallStatus::kFailed;
      result.error = 7;
      result.errorName = "UnpackError";
      return result;
    }
    // Stored before the observer is told, so Progress() read from inside that callback already
    // answers 1000.
    progress_ = 1000;
    observer_.OnInstallProgress(1000);
    observer_.LookUpCookieToken(choices_.programFolder + L"\\");
    result.status = InstallStatus::kInstalled;
    return result;
  }
  // Writes to the install log and reports success every time.
  bool RunMainExe() override {
    WriteLog("Run MainExe.exe /install");
    return true;
  }
  void Register() override { registered_ = true; }
  int Progress() override { return progress_; }
  // A cancelled installation never starts its token step.
  bool TokenStepDone() override { return waitingForCancel_ == nullptr; }

 private:
  IInstallObserver& observer_;
  InstallChoices choices_;
  bool succeed_;
  std::function<void()> first_;
  // Points at FakeServices::installWaiting, which this object does not own.
  std::atomic<bool>* waitingForCancel_;
  std::atomic<int> progress_{0};
  bool registered_ = false;
};

// The app object's "version" of a report document as the record builds it.
inline std::string AppVersionOf(const std::string& report) {
  JsonDoc doc;
  JsonView app;
  std::string version = "<none>";
  if (doc.Parse(report) && doc.GetObject("app", app)) app.GetString("version", version);
  return version;
}

// Tests set the public fields before the flow runs and read the recorded ones afterwards. lock
// guards only opened and started.
class FakeServices : public ISetupServices {
 public:
  std::string LoadDescriptorText(bool) override { return descriptor; }
  std::string LoadReleaseText(bool) override { return releaseText; }
  // Each call takes the next queued script, or a default kSucceed once the queue is empty. All
  // engines share the one EngineLog. When canMakeEngine is false, no script is used up.
  std::unique_ptr<IDownloader> CreateDownloader() override {
    if (!canMakeEngine) return nullptr;
    EngineScript script = scripts.empty() ? EngineScript{} : scripts.front();
    if (!scripts.empty()) scripts.pop_front();
    return std::make_unique<FakeEngine>(script, engines);
  }
  std::unique_ptr<IInstallRun> CreateInstallRun(IInstallObserver& observer,
                                                const InstallChoices& choices) override {
    // installWaiting is passed only in cancel mode, so every other run reports its token step
    // done.
    return std::make_unique<FakeInstallRun>(observer, choices, installSucceeds, installs,
                                            duringInstall,
                                            installUntilCancelled ? &installWaiting : nullptr);
  }
  // Fails for the first startFailures calls. With startFailures 1, the first call returns 1 > 1,
  // which is false, and the second returns true. The version is recorded on every call, failed
  // ones too.
  bool SendStartReport(StatsRecord& record) override {
    ++startReports;
    startVersion = AppVersionOf(record.BuildStartReportText());
    return startReports > startFailures;
  }
  // A failing attempt returns before recording anything, so endReports counts only successful
  // sends while endAttempts counts all of them. engineAliveAtEndReport reads the shared alive
  // flag.
  bool SendEndReport(StatsRecord& record, const FinishOptions& options) override {
    ++endAttempts;
    if (endAttempts <= endFailures) return false;
    endStatus = record.GetInstallStatus();
    endAppVersion = AppVersionOf(record.BuildEndReportText(options));
    record.BuildEndInstallObject(options).GetString("version", endInstallVersion);
    endOptions = options;
    engineAliveAtEndReport = engines.alive.load();
    ++endReports;
    return true;
  }
  void LookUpCookieToken(StatsRecord&, const std::wstring&) override { ++tokenLookups; }
  bool Is64BitEdition() override { return is64Edition; }
  bool IsX64System() override { return x64System; }
  bool IsSystemSupported() override { return systemSupported; }
  // Records only paths starting with C: yet always answers true, so a folder on any other drive
  // never exists for FolderExists.
  bool CreateDirectoryChain(const std::wstring& folder) override {
    if (folder.rfind(L"C:", 0) == 0) folders.insert(folder);
    return true;
  }
  bool FolderExists(const std::wstring& folder) override { return folders.count(folder) != 0; }
  bool IsSafeProgramFolder(const std::wstring& folder) override {
    return unsafeFolders.count(folder) == 0;
  }
  uint64_t FreeSpaceMB(wchar_t) override { return freeMB; }
  // Remembers the name and puts it under D:\Downloads, so package.exe becomes
  // D:\Downloads\package.exe.
  std::wstring DownloadTarget(const std::wstring& file) override {
    lastFile = file;
    return L"D:\\Downloads\\" + file;
  }
  std::wstring OldVersionInstallPath(const std::string&) override { return oldInstallPath; }
  std::wstring ProgramFilesSubPath(const std::wstring& sub, bool) override {
    return L"C:\\Program Files\\" + sub;
  }
  int ReadSavedChoices(const std::string& keyName) override {
    // Either the real registry read through SystemSetupServices or the fixed savedChoices.
    return readChoicesFromRegistry ? SystemSetupServices().ReadSavedChoices(keyName) : savedChoices;
  }
  bool LegacyProductFound() override { return false; }
  bool ListFolder(const std::wstring&, std::wstring& names) override {
    names = L"a.exe|";
    return true;
  }
  // Under lock because the flow may open links from another thread. The handle returned is always
  // 42.
  intptr_t OpenUrl(const std::string& url) override {
    std::lock_guard<std::mutex> hold(lock);
    opened.push_back(url);
    return 42;
  }
  bool RunAsShellUser(const std::wstring& program, const std::wstring& arguments) override {
    std::lock_guard<std::mutex> hold(lock);
    started.push_back(program + L"|" + arguments);
    return true;
  }
  std::string MachineId() override { return "machine"; }
  std::string RegisteredEmail() override { return ""; }
  std::string CachedToken() override { return ""; }
  // Ignores the requested time and sleeps 1 ms, so waits in the flow stay short while sleeps
  // counts them.
  void Sleep(unsigned) override {
    ++sleeps;
    std::this_thread::sleep_for(1ms);
  }
  // Adds tickStep before returning, so with the default step the calls answer 1000, 2000, 3000,
  // and so on, wrapping at 2^32.
  uint32_t TickCount() override { return tick += tickStep; }

  std::mutex lock;
  std::string descriptor;
  std::string releaseText = "1.1.4.1 official (01/09/2022)";
  std::deque<EngineScript> scripts;
  EngineLog engines;
  bool canMakeEngine = true;
  bool installSucceeds = true;
  // The installation runs until it is cancelled; set once it runs.
  bool installUntilCancelled = false;
  // FakeInstallRun sets this once Unpack starts waiting for the cancel, so a test can wait for it
  // before cancelling.
  std::atomic<bool> installWaiting{false};
  bool is64Edition = false, x64System = true, systemSupported = true;
  uint64_t freeMB = 100000;
  std::set<std::wstring> folders;
  std::set<std::wstring> unsafeFolders;  // existing ones others may write
  std::wstring lastFile;
  std::wstring oldInstallPath;
  int savedChoices = 3;
  bool readChoicesFromRegistry = false;  // the real read (the machine stand-in's registry)
  std::function<void()> duringInstall;   // first thing the installation does
  std::vector<InstallChoices> installs;
  std::vector<std::string> opened;
  std::vector<std::wstring> started;
  // Atomic because the flow's threads count them while a test reads them.
  std::atomic<int> startReports{0}, endReports{0}, tokenLookups{0}, sleeps{0};
  int startFailures = 0, endFailures = 0, endAttempts = 0;
  std::string endStatus;
  std::string startVersion, endAppVersion, endInstallVersion;
  FinishOptions endOptions;
  bool engineAliveAtEndReport = false;
  std::atomic<uint32_t> tick{0};
  uint32_t tickStep = 1000;  // milliseconds per call of TickCount
};

// Builds a descriptor of fixed digests for a package of the given size, with one block digest per
// started MiB. Size 1 gives 1 block, 2 MiB + 1 gives 3, and 0 gives none. A failed build is
// recorded as a test failure, but the XML is still returned.
inline std::string DescriptorOfSize(uint64_t size) {
  DescriptorRequest request;
  request.productId = 1061;
  request.versionNumber = 1141;
  request.fileName = "package.exe";
  request.mirrorPrefixes = {"http://127.0.0.1:8000"};
  PackageDigests digests;
  digests.size = size;
  digests.wholeDigest = std::string(32, 'A');
  digests.blockDigests.assign(static_cast<size_t>((size + (1 << 20) - 1) >> 20),
                              std::string(32, 'B'));
  std::string xml, error;
  EXPECT_TRUE(BuildDescriptorXml(request, digests, xml, error)) << error;
  return xml;
}

}  // namespace setup_test
