/*
 * These tests check the installer that unpacks a held package into the program folder, starts the
 * product's main executable with "/install", and writes the shortcuts and the uninstall entry.
 * They observe it through a recording observer, a log capture and the shell start records read
 * back with ReadShellRecords. The test binary also serves as the main executable: a static
 * initializer, run before the tests, notices "/install" on its own command line, writes its
 * arguments down and ends. Every wait goes through SetWaitForTesting, so polls are counted instead
 * of slept. RunAllSteps keeps the flow's order: Unpack, then RunMainExe only after a finished
 * installation, then Register only if RunMainExe succeeded.
 */
#include "install/package_installer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "install/install_error.h"
#include "install/uninstall_key.h"
#include "install/unpack_events.h"
#include "support/memory_read_at_source.h"
#include "system/held_file.h"
#include "system/host/shell_record.h"
#include "system/processes.h"
#include "system/shell_link.h"
#include "unit/config/test_product_config.h"
#include "unit/install/package_test_support.h"
#include "unit/system/machine_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// Started as a product's main executable with "/install", this test program
// does what the sample product does: it writes its arguments to
// "install_args.txt" in its folder and ends, with the exit code that
// "behaviour.txt" there names, or keeps running when that says "hang".
const bool kRanAsMainExe = [] {
  // The process's own arguments come from /proc/self/cmdline, where each one ends with a NUL byte.
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(commandLine, arg, '\0');) args.push_back(arg);
  // An ordinary test run has no "/install" as its first argument, so this returns false and the
  // tests go on as usual.
  if (args.size() < 2 || args[1] != "/install") return false;
  // The folder of the running binary is where PlaceMainExe put the linked copy, so behaviour.txt
  // and install_args.txt are read and written beside it.
  const std::string folder = fs::read_symlink("/proc/self/exe").parent_path().string();
  std::ofstream record(folder + "/install_args.txt");
  // Arguments from the first one after the program name are written one per line; the wait test
  // expects exactly "/install\n--app-from\nofficial\n/source:web\n".
  for (size_t i = 1; i < args.size(); ++i) record << args[i] << "\n";
  record.close();
  std::string behaviour;
  // Only the first word is read; without the file the string stays empty.
  std::ifstream(folder + "/behaviour.txt") >> behaviour;
  if (behaviour == "hang") {
    // The process waits here until it is ended from outside, which the 1800-poll test needs.
    for (;;) pause();
  }
  // _exit ends at once, without running the test framework or static destructors; an empty
  // behaviour gives 0, and "7" gives exit code 7.
  _exit(behaviour.empty() ? 0 : std::stoi(behaviour));
}();

// Records what the installation reports, in order.
class RecordingObserver : public IInstallObserver {
 public:
  void OnUnpackFailed() override { Add("failed box"); }
  // Token look-ups are kept apart from calls_, so Calls holds only the failure box and the view
  // lines.
  void LookUpCookieToken(const std::wstring& folder) override {
    std::lock_guard<std::mutex> hold(lock_);
    tokenFolders_.push_back(WideToAnsi(folder));
  }
  // Add takes and releases the lock before onView runs, so the callback may set the cancel flag or
  // write files without holding it.
  void OnInstallProgress(int perMille) override {
    const std::string text = "pos:" + std::to_string(perMille);
    Add("view " + text);
    if (onView) onView(text);
  }
  // Called with every line of the information view (each unpack event).
  std::function<void(const std::string&)> onView;

  // A copy is taken under the lock and returned, so the caller can compare it freely.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  std::vector<std::string> TokenFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    return tokenFolders_;
  }

 private:
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(call);
  }
  std::mutex lock_;
  std::vector<std::string> calls_;
  std::vector<std::string> tokenFolders_;
};

// The test product with delay-remove names.
class LockedFilesConfig : public TestProductConfig {
 public:
  // One name exists at the top of the folder, one is missing, and one lies in a sub-folder.
  std::string GetLockedFileNames() const override { return "locked.dll,missing.dll,sub/b.dll"; }
};

// The three steps in the flow's order; what the first one answered.
InstallResult RunAllSteps(PackageInstaller& installer) {
  // The result is Unpack's alone; RunMainExe's answer only decides whether Register runs.
  const InstallResult result = installer.Unpack();
  if (result.status == InstallStatus::kInstalled && installer.RunMainExe()) installer.Register();
  return result;
}

bool Logged(const LogCapture& log, const std::string& line) {
  // Only whole lines match, their trailing newline included.
  return std::find(log.Lines().begin(), log.Lines().end(), line) != log.Lines().end();
}

// The log lines that begin with `prefix`.
std::vector<std::string> LinesStarting(const LogCapture& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : log.Lines()) {
    // compare(0, n, prefix) returns 0 only when the line starts with the prefix; a shorter line
    // never matches.
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  }
  return found;
}

class PackageInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder_ = root_ + "/Program";
    fs::create_directories(folder_);
    // The shell record file and the desktop shortcut are shared across tests, so they are removed
    // here to keep records from earlier tests from being counted.
    fs::remove(ShellRecordPath());
    fs::remove(MachineFolder("Desktop") + "/Test Product.lnk");
  }

  std::unique_ptr<PackageInstaller> Installer(
      InstallChoices choices,
      std::shared_ptr<const IProductConfig> config = std::make_shared<TestProductConfig>()) {
    auto installer = std::make_unique<PackageInstaller>(observer_, choices, config);
    // The default wait records its length and returns at once, so a test can count polls without
    // time passing.
    installer->SetWaitForTesting([this](unsigned ms) { waits_.push_back(ms); });
    return installer;
  }

  // A stand-in main executable: this test program under the name `name`.
  std::string PlaceMainExe(const std::string& name, const std::string& behaviour) {
    const std::string exe = folder_ + "/" + name;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::error_code error;
    // A hard link to this test binary is tried first; the binary is copied only when the link
    // cannot be made.
    fs::create_hard_link(self, exe, error);
    if (error) fs::copy_file(self, exe);
    WriteBytes(folder_ + "/behaviour.txt", behaviour);
    return exe;
  }

  std::string root_;
  std::string folder_;
  RecordingObserver observer_;
  std::vector<unsigned> waits_;
};

// The parameters the main executable receives, to the byte.
TEST_F(PackageInstallerTest, MainExeParametersToTheByte) {
  // The file only has to exist; what is checked is the start that was asked for, as the shell
  // record shows it.
  WriteBytes(folder_ + "/Main.exe", "not runnable here: only recorded");
  const struct {
    bool plan;
    const char* token;
    bool newInstall;
    const char* appFrom;
    const char* option;
    const char* source;
    int seconds;
    const char* params;
  } cases[] = {
      {false, "", false, "", "", "", 0, "/install --app-from official"},
      {true, "", true, "", "", "", 42, "/install /add_plan /new  --app-from official /time:42 "},
      {false, "0123abcd", true, "partner", "opt", "src", 7,
       "/install /ID:0123abcd /new  --app-from partner /option:opt /source:src /time:7 "},
      {true, "t", false, "", "", "web", 0,
       "/install /add_plan /ID:t --app-from official /source:web"},
  };
  for (const auto& c : cases) {
    // The records are cleared in each pass, so exactly one start is found per case.
    fs::remove(ShellRecordPath());
    InstallChoices choices;
    choices.joinPlan = c.plan;
    choices.appFrom = c.appFrom;
    choices.option = c.option;
    choices.source = c.source;
    choices.downloadSeconds = c.seconds;
    auto installer = Installer(choices);
    // A fixed token replaces the random one, so the expected parameters can be written out in
    // full.
    installer->SetRandomToken(c.token);
    LogCapture log;
    bool restart = true;
    EXPECT_TRUE(
        installer->RunMainExeInstall(AnsiToWide(folder_), L"Main.exe", c.newInstall, restart));
    EXPECT_FALSE(restart);
    EXPECT_TRUE(Logged(log, std::string("Run Install Params: ") + c.params + ".\n")) << c.params;
    const std::vector<ShellRecord> records = ReadShellRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].api, "ShellExecuteExW");
    EXPECT_EQ(records[0].verb, "runas");
    EXPECT_EQ(records[0].file, folder_ + "/Main.exe");
    EXPECT_EQ(records[0].parameters, c.params);
    EXPECT_EQ(records[0].folder, "");
    // Show state 0 is SW_HIDE, so the window is started hidden, with the "runas" verb and no
    // working folder.
    EXPECT_EQ(records[0].show, 0);  // SW_HIDE
    // The unrunnable file still gives exit code 0 and zero waits in the log.
    EXPECT_TRUE(Logged(log, "Run main exe install : ExitCode(0), nWaitCount(0).\n"));
  }
}

TEST_F(PackageInstallerTest, MissingMainExeIsOnlyLogged) {
  auto installer = Installer(InstallChoices());
  LogCapture log;
  bool restart = true;
  // Without the executable the call returns false, only logs its messages and starts nothing.
  EXPECT_FALSE(installer->RunMainExeInstall(AnsiToWide(folder_), L"Main.exe", true, restart));
  EXPECT_TRUE(Logged(log, "Run MainExe.exe /install"));
  EXPECT_TRUE(Logged(log, "Run exe failed. main exe con't found\n."));
  EXPECT_TRUE(ReadShellRecords().empty());
}

// The started program runs to its end; its exit code is read.
TEST_F(PackageInstallerTest, WaitsForTheMainExeAndReadsItsExitCode) {
  const std::string name = "MainStandIn" + std::to_string(getpid()) + ".exe";
  PlaceMainExe(name, "7");
  InstallChoices choices;
  choices.source = "web";
  auto installer = Installer(choices);
  // A real 10 ms sleep per poll replaces the fixture's instant wait, so the child has time to end.
  installer->SetWaitForTesting([](unsigned) { usleep(10000); });
  LogCapture log;
  bool restart = true;
  EXPECT_TRUE(installer->RunMainExeInstall(AnsiToWide(folder_), AnsiToWide(name), false, restart));
  EXPECT_FALSE(restart);
  EXPECT_EQ(ReadBytes(folder_ + "/install_args.txt"),
            "/install\n--app-from\nofficial\n/source:web\n");
  const auto lines = LinesStarting(log, "Run main exe install : ");
  ASSERT_EQ(lines.size(), 1u);
  // The number of polls depends on timing, so only the line's start and the exit code 7 from
  // behaviour.txt are checked.
  EXPECT_EQ(lines[0].rfind("Run main exe install : ExitCode(7), nWaitCount(", 0), 0u) << lines[0];
  EXPECT_FALSE(IsProcessRunning(AnsiToWide(name)));
}

// A main executable that keeps running is polled 1800 times and then ended.
TEST_F(PackageInstallerTest, MainExeThatKeepsRunningIsEndedAfter1800Polls) {
  const std::string name = "MainStandIn" + std::to_string(getpid()) + ".exe";
  // With the fixture's instant wait, the 1800 polls of 100 ms each pass at once; the process is
  // then ended, and the log shows exit code 0.
  PlaceMainExe(name, "hang");
  auto installer = Installer(InstallChoices());
  LogCapture log;
  bool restart = true;
  EXPECT_TRUE(installer->RunMainExeInstall(AnsiToWide(folder_), AnsiToWide(name), false, restart));
  EXPECT_TRUE(Logged(log, "Run main exe install : ExitCode(0), nWaitCount(1800).\n"));
  EXPECT_EQ(waits_.size(), 1800u);
  EXPECT_TRUE(std::all_of(waits_.begin(), waits_.end(), [](unsigned ms) { return ms == 100; }));
  EXPECT_TRUE(fs::exists(folder_ + "/install_args.txt"));  // it did start
  EXPECT_FALSE(IsProcessRunning(AnsiToWide(name)));
}

TEST_F(PackageInstallerTest, InstallProgressFollowsTheUnpackEvents) {
  auto installer = Installer(InstallChoices());
  const struct {
    int code;
    int value;
    int progress;
    const char* call;  // what the window sees besides the view line, or ""
  } steps[] = {
      {kUnpackStarted, 0, 0, ""},           {kUnpackProgress, 42, 420, ""},
      {kUnpackArchiveError, 5, 420, ""},    {kUnpackProgress, -3, 0, ""},
      {kUnpackProgressSet, 1000, 1000, ""}, {kUnpackProgressSet, 1001, 1000, ""},
      {kUnpackProgressSet, 640, 640, ""},   {kUnpackFailed, 10001, 640, "failed box"},
      {kUnpackFinished, 0, 1000, ""},
  };
  for (const auto& s : steps) {
    const size_t before = observer_.Calls().size();
    installer->OnInstallProgress(s.code, s.value);
    EXPECT_EQ(installer->InstallProgress(), s.progress) << s.code << " " << s.value;
    std::vector<std::string> calls = observer_.Calls();
    // Only the calls made by this step are compared.
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
    std::vector<std::string> expected;
    if (*s.call != '\0') expected.push_back(s.call);
    if (s.code != kUnpackArchiveError) expected.push_back("view pos:" + std::to_string(s.progress));
    EXPECT_EQ(calls, expected) << s.code << " " << s.value;
    if (s.code == kUnpackFailed) {
      // After the failure step InstallSucceeded is false; the finished step at the end makes it
      // true again.
      EXPECT_FALSE(installer->InstallSucceeded());
    }
  }
  EXPECT_TRUE(installer->InstallSucceeded());
  // Each of the failure and finish steps waits 200 ms, and nothing else waits.
  EXPECT_EQ(waits_, (std::vector<unsigned>{200, 200}));  // after failure and success
}

// The stale file and the link in InstallerTemp are gone afterwards, leaving only the moved
// locked.dll, yet outside/keep.txt stays, so the link was not followed.
TEST_F(PackageInstallerTest, DelayRemoveFilesMoveAsideIntoInstallerTemp) {
  WriteBytes(folder_ + "/locked.dll", "locked");
  WriteBytes(folder_ + "/sub/b.dll", "in a sub-folder");
  WriteBytes(folder_ + "/InstallerTemp/stale.txt", "from last time");
  fs::create_directories(root_ + "/outside");
  WriteBytes(root_ + "/outside/keep.txt", "keep");
  fs::create_directory_symlink(root_ + "/outside", folder_ + "/InstallerTemp/link");
  auto installer = Installer(InstallChoices(), std::make_shared<LockedFilesConfig>());
  LogCapture log;
  bool restart = true;
  EXPECT_TRUE(installer->MoveDelayRemoveFiles(AnsiToWide(folder_), restart));
  EXPECT_FALSE(restart);
  EXPECT_EQ(ReadTree(folder_ + "/InstallerTemp"),
            (std::map<std::string, std::string>{{"locked.dll", "locked"}}));
  EXPECT_EQ(ReadBytes(root_ + "/outside/keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(folder_ + "/locked.dll"));
  // "sub/b.dll" cannot go to the missing "InstallerTemp/sub": logged, skipped.
  EXPECT_EQ(ReadBytes(folder_ + "/sub/b.dll"), "in a sub-folder");
  EXPECT_TRUE(Logged(log, "Begin move file of delay remove.\n"));
  // All three configured names are counted, the missing one included.
  EXPECT_TRUE(Logged(log, "move file 3\n"));
  // The move into the missing InstallerTemp/sub fails with ENOENT; the error is logged with both
  // paths and the file stays where it was.
  EXPECT_TRUE(Logged(log, "MoveFileEx error : 0x" + std::to_string(ENOENT) + ". old=" + folder_ +
                              "/sub/b.dll, new=" + folder_ + "/InstallerTemp/sub/b.dll\n"));
  EXPECT_TRUE(Logged(log, "end move file of delay remove.\n"));
}

TEST_F(PackageInstallerTest, NewInstallUnlessAnEarlierOneIsFound) {
  auto config = std::make_shared<TestProductConfig>();
  const std::string key = "Test Product";
  const std::string appData = MachineFolder("AppData") + "/Brand/Data Folder";
  // The uninstall key is removed first, so the first installer sees nothing earlier and reports a
  // new installation.
  DeleteUninstallKey(key);
  {
    auto installer = Installer(InstallChoices(), config);
    EXPECT_TRUE(installer->IsNewInstall(AnsiToWide(folder_)));
  }
  {
    // An uninstall.exe in the chosen folder alone marks an earlier installation.
    WriteBytes(folder_ + "/uninstall.exe", "MZ");
    auto installer = Installer(InstallChoices(), config);
    LogCapture log;
    EXPECT_FALSE(installer->IsNewInstall(AnsiToWide(folder_)));
    EXPECT_TRUE(Logged(log, "Begin IsNewInstall : bHasOldVersion (1)\n"));
    EXPECT_TRUE(Logged(log, "IsNewInstall : bHasOldVersion(1).\n"));
    fs::remove(folder_ + "/uninstall.exe");
  }
  {
    // The uninstall entry names a folder that exists elsewhere.
    fs::create_directories(root_ + "/Elsewhere");
    // An InstallLocation in the uninstall entry naming a folder that exists makes it not new, even
    // though the log reports no old version in the chosen folder.
    ASSERT_TRUE(WriteUninstallString(key, "InstallLocation", root_ + "/Elsewhere"));
    auto installer = Installer(InstallChoices(), config);
    LogCapture log;
    EXPECT_FALSE(installer->IsNewInstall(AnsiToWide(folder_)));
    EXPECT_TRUE(Logged(log, "IsNewInstall : bHasOldVersion(0).\n"));
    // ... or a folder that is gone.
    fs::remove(root_ + "/Elsewhere");
    // The same installer, asked again after the folder is gone, answers new, so each call looks
    // again.
    EXPECT_TRUE(installer->IsNewInstall(AnsiToWide(folder_)));
    DeleteUninstallKey(key);
  }
  {
    // An existing data folder under AppData also marks an earlier installation.
    fs::create_directories(appData);
    auto installer = Installer(InstallChoices(), config);
    LogCapture log;
    EXPECT_FALSE(installer->IsNewInstall(AnsiToWide(folder_)));
    EXPECT_TRUE(Logged(log, "IsNewInstall : appdata folder\n"));
    fs::remove_all(MachineFolder("AppData") + "/Brand");
  }
}

// A package with the test product's main executable and token checker.
std::string MakeProductPackage(const std::string& root, bool escaping) {
  const std::string src = root + "/product";
  WriteBytes(src + "/test.exe", "main executable");
  WriteBytes(src + "/devcon.exe", "token checker");
  WriteBytes(src + "/data/readme.txt", "read me");
  std::vector<std::string> names = {"test.exe", "devcon.exe", "data"};
  if (escaping) {
    WriteBytes(root + "/escape.txt", "escape");
    // With escaping, -spf and ../escape.txt are passed to the archiver, so the archive also holds
    // an entry whose path climbs out of the folder it is unpacked into.
    names.insert(names.end(), {"-spf", "../escape.txt"});
  }
  EXPECT_TRUE(MakeArchive(src, root + "/product.7z", names));
  // The escaping source is removed, so if escape.txt appears later, only the extraction can have
  // written it.
  if (escaping) fs::remove(root + "/escape.txt");
  const std::string package = root + "/product.exe";
  // The package is the fake uninstaller followed by the archive, in the layout the setup reads.
  WriteBytes(package, LayOutPackage(FakeUninstaller(), ReadBytes(root + "/product.7z")));
  return package;
}

// The package file held open for reading, as the setup hands over what it
// verified.
void HoldPackage(InstallChoices& choices, const std::string& path) {
  std::string error;
  choices.package = HeldFile::OpenForReading(AnsiToWide(path), error);
  ASSERT_TRUE(choices.package) << error;
  // The path is set only for logging and reporting; the bytes come from the held handle.
  choices.packagePath = AnsiToWide(path);
}

TEST_F(PackageInstallerTest, InstallationRunsItsStepsInOrder) {
  InstallChoices choices;
  HoldPackage(choices, MakeProductPackage(root_, false));
  choices.programFolder = AnsiToWide(folder_);
  choices.desktopShortcut = true;
  choices.joinPlan = false;
  choices.version = "1.2.3.4";
  choices.releaseDate = "01/09/2022";
  // The uninstall entry and the data folder are cleared, so the installation counts as new.
  DeleteUninstallKey("Test Product");
  fs::remove_all(MachineFolder("AppData") + "/Brand");
  auto installer = Installer(choices);
  LogCapture log;
  const InstallResult unpacked = installer->Unpack();
  ASSERT_EQ(unpacked.status, InstallStatus::kInstalled);
  EXPECT_TRUE(unpacked.newInstall);
  EXPECT_EQ(unpacked.programFolder, AnsiToWide(folder_));
  EXPECT_EQ(unpacked.errorName, "NoError");
  // Unpacked, linked and the token step started; nothing run or registered.
  EXPECT_TRUE(LinesStarting(log, "Run MainExe").empty());
  std::string location;
  EXPECT_FALSE(ReadInstallLocation("Test Product", location));
  ASSERT_TRUE(installer->RunMainExe());
  installer->Register();
  // The token step runs on its own, so it is waited for before its result is checked.
  installer->WaitForTokenChecker();

  EXPECT_TRUE(installer->InstallSucceeded());
  EXPECT_TRUE(installer->TokenCheckerDone());
  EXPECT_EQ(installer->InstallProgress(), 1000);
  EXPECT_EQ(installer->ProgramFolder(), AnsiToWide(folder_));
  EXPECT_EQ(ReadBytes(folder_ + "/data/readme.txt"), "read me");
  EXPECT_TRUE(fs::exists(folder_ + "/uninstall.exe"));
  EXPECT_TRUE(fs::exists(folder_ + "/InstallerTemp"));
  // The token is looked up in the program folder with a trailing separator.
  EXPECT_EQ(observer_.TokenFolders(), std::vector<std::string>{folder_ + "/"});

  // The observer heard the unpacking's progress, and nothing else.
  const std::vector<std::string> calls = observer_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "view pos:0");
  EXPECT_EQ(calls.back(), "view pos:1000");
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("view pos:", 0), 0u) << call;

  // The log tells the order of the steps.
  const std::string token = installer->RandomToken();
  ASSERT_EQ(token.size(), 32u);
  const std::vector<std::string> milestones = {
      "Do Install File : " + root_ + "/product.exe",
      "Install Path : " + folder_,
      "Begin IsNewInstall : bHasOldVersion (0)\n",
      "Begin depack file.\n",
      "Begin move file of delay remove.\n",
      "Unpack file use buffer.\n",
      "Install File Result 0",
      "Create Icons for x86",
      "Refresh Icons Finish.",
      "Run MainExe.exe /install",
      "Run Install Params: /install /ID:" + token + " /new  --app-from official.\n",
      "Write Setup Cfg Flag : 1, root(Test Product), key(cfg_flag).\n",
  };
  // Each milestone is searched for from where the last one was found, so the milestones must
  // appear in this order, with other lines allowed between them.
  size_t at = 0;
  for (const std::string& milestone : milestones) {
    const auto found =
        std::find(log.Lines().begin() + static_cast<long>(at), log.Lines().end(), milestone);
    ASSERT_NE(found, log.Lines().end()) << "missing or out of order: " << milestone;
    at = static_cast<size_t>(found - log.Lines().begin());
  }

  // The main executable's start, the shortcuts and the entry.
  bool started = false;
  for (const ShellRecord& r : ReadShellRecords()) {
    started = started || (r.verb == "runas" && r.file == folder_ + "/test.exe");
  }
  EXPECT_TRUE(started);
  ShellLinkInfo link;
  EXPECT_TRUE(ReadShellLink(AnsiToWide(MachineFolder("Desktop") + "/Test Product.lnk"), link));
  EXPECT_EQ(link.target, AnsiToWide(folder_ + "/test.exe"));
  EXPECT_TRUE(ReadInstallLocation("Test Product", location));
  EXPECT_EQ(location, folder_);
  DeleteUninstallKey("Test Product");
}

// The package with an entry that climbs out of the folder makes the unpacking fail as
// UnzipFileError. Nothing is written outside, test.exe is not left in the folder, and only the
// failure box is shown.
TEST_F(PackageInstallerTest, FailedUnpackingStopsBeforeShortcutsAndRegistration) {
  InstallChoices choices;
  HoldPackage(choices, MakeProductPackage(root_, true));
  choices.programFolder = AnsiToWide(folder_);
  DeleteUninstallKey("Test Product");
  auto installer = Installer(choices);
  LogCapture log;
  const InstallResult result = installer->Unpack();
  EXPECT_EQ(result.status, InstallStatus::kFailed);
  EXPECT_EQ(result.error, kInstallUnzipFileError);
  EXPECT_EQ(result.errorName, "UnzipFileError");
  EXPECT_EQ(result.programFolder, AnsiToWide(folder_));
  EXPECT_FALSE(installer->InstallSucceeded());
  EXPECT_FALSE(fs::exists(root_ + "/escape.txt"));
  EXPECT_FALSE(fs::exists(folder_ + "/test.exe"));
  std::vector<std::string> calls = observer_.Calls();
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("view ", 0) == 0; }),
              calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"failed box"}));
  // The log shows the failure code in hex and the last error the unpacking recorded.
  EXPECT_TRUE(Logged(log, "Install File FAILED error code = 80004005, last error = 10008.\n"));
  EXPECT_TRUE(LinesStarting(log, "Create Icons").empty());
  EXPECT_TRUE(LinesStarting(log, "Run MainExe").empty());
  std::string location;
  EXPECT_FALSE(ReadInstallLocation("Test Product", location));
  EXPECT_FALSE(fs::exists(MachineFolder("Desktop") + "/Test Product.lnk"));
}

// "Yes" to the close question while the files are unpacked: the unpacking
// stops at the next file, nothing is run, opened, reported or registered,
// no failure box shows. A new installation's files go again (the folder the
// user chose stays, as it was there before); over an earlier installation
// what is there stays, its uninstaller first of all.
TEST_F(PackageInstallerTest, ACancelDuringTheUnpackingStopsAtTheNextFile) {
  const struct {
    const char* name;
    bool earlier;
  } cases[] = {{"new installation", false}, {"over an earlier installation", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a fresh folder, with no entry, data folder or shell records.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    DeleteUninstallKey("Test Product");
    fs::remove_all(MachineFolder("AppData") + "/Brand");
    fs::remove(ShellRecordPath());
    if (k.earlier) {
      WriteBytes(folder_ + "/uninstall.exe", "earlier uninstaller");
      WriteBytes(folder_ + "/test.exe", "earlier main executable");
    }
    // The tree before the run is what a cancelled new installation must return to.
    const std::map<std::string, std::string> before = ReadTree(folder_);
    std::atomic<bool> cancel{false};
    InstallChoices choices;
    HoldPackage(choices, MakeProductPackage(root_, false));
    choices.programFolder = AnsiToWide(folder_);
    choices.cancelled = [&cancel] { return cancel.load(); };
    RecordingObserver window;
    // The first file's progress is where the user says "Yes".
    window.onView = [&](const std::string& text) {
      if (text != "pos:0") cancel = true;
    };
    PackageInstaller installer(window, choices, std::make_shared<TestProductConfig>());
    installer.SetWaitForTesting([](unsigned) {});
    LogCapture log;
    const InstallResult result = RunAllSteps(installer);
    EXPECT_EQ(result.status, InstallStatus::kCancelled);
    EXPECT_EQ(result.newInstall, !k.earlier);
    EXPECT_TRUE(installer.Cancelled());
    EXPECT_FALSE(installer.InstallSucceeded());
    std::vector<std::string> calls = window.Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return c.rfind("view ", 0) == 0; }),
                calls.end());
    EXPECT_TRUE(calls.empty()) << calls.front();
    // The unpacking ends with result 80004004, and none of the later steps runs.
    EXPECT_TRUE(Logged(log, "Install File Result 80004004"));
    EXPECT_TRUE(LinesStarting(log, "Create Icons").empty());
    EXPECT_TRUE(LinesStarting(log, "Run MainExe").empty());
    EXPECT_TRUE(ReadShellRecords().empty());
    std::string location;
    EXPECT_FALSE(ReadInstallLocation("Test Product", location));
    // Stopped at the next file: the archive's three files were not all written.
    EXPECT_FALSE(fs::exists(folder_ + "/devcon.exe") && fs::exists(folder_ + "/data/readme.txt") &&
                 ReadBytes(folder_ + "/test.exe") == "main executable");
    if (k.earlier) {
      EXPECT_TRUE(ReadBytes(folder_ + "/uninstall.exe") == "earlier uninstaller");
    } else {
      // A new installation leaves the folder as it was before; over an earlier installation, the
      // earlier uninstaller keeps its bytes.
      EXPECT_EQ(ReadTree(folder_), before);
    }
  }
}

// The program folder typed in is shared (C:\\Program Files): what another
// process puts there while the files are unpacked survives the cancel;
// what the installation made goes.
TEST_F(PackageInstallerTest, ACancelLeavesWhatOthersAddedMeanwhile) {
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  WriteBytes(folder_ + "/Other Product/app.exe", "another product");
  DeleteUninstallKey("Test Product");
  fs::remove_all(MachineFolder("AppData") + "/Brand");
  std::atomic<bool> cancel{false};
  InstallChoices choices;
  HoldPackage(choices, MakeProductPackage(root_, false));
  choices.programFolder = AnsiToWide(folder_);
  choices.cancelled = [&cancel] { return cancel.load(); };
  RecordingObserver window;
  window.onView = [&](const std::string& text) {
    // Only the first progress after the start acts: another process's file is written and then the
    // cancel is set. The check on cancel keeps it from repeating.
    if (text == "pos:0" || cancel) return;
    WriteBytes(folder_ + "/theirs.txt", "another process");
    cancel = true;
  };
  PackageInstaller installer(window, choices, std::make_shared<TestProductConfig>());
  installer.SetWaitForTesting([](unsigned) {});
  ASSERT_EQ(RunAllSteps(installer).status, InstallStatus::kCancelled);
  // Only the other product's files and the file added during the run remain; everything the
  // installation made is gone.
  EXPECT_EQ(ReadTree(folder_),
            (std::map<std::string, std::string>{{"Other Product", "<dir>"},
                                                {"Other Product/app.exe", "another product"},
                                                {"theirs.txt", "another process"}}));
}

TEST_F(PackageInstallerTest, TheHeldPackageIsWhatIsUnpacked) {
  // The package read through a source, not by name: the name points at
  // nothing at all.
  const std::string package = MakeProductPackage(root_, false);
  const std::string bytes = ReadBytes(package);
  InstallChoices choices;
  // The bytes are held in memory and the file is removed, so packagePath names nothing and the
  // package can be read only through the source.
  choices.package = std::make_shared<MemoryReadAtSource>(bytes);
  fs::remove(package);
  choices.packagePath = AnsiToWide(package);
  choices.programFolder = AnsiToWide(folder_);
  DeleteUninstallKey("Test Product");
  auto installer = Installer(choices);
  ASSERT_EQ(RunAllSteps(*installer).status, InstallStatus::kInstalled);
  EXPECT_EQ(ReadBytes(folder_ + "/test.exe"), "main executable");
  // The uninstaller: the package's executable part, as it was read.
  EXPECT_TRUE(ReadBytes(folder_ + "/uninstall.exe") == bytes.substr(0, FakeUninstaller().size()));
  DeleteUninstallKey("Test Product");
}

// Without a held package nothing is read: the name alone is never opened,
// even where a package lies under it.
TEST_F(PackageInstallerTest, WithoutAHeldPackageNothingIsOpenedByName) {
  InstallChoices choices;
  choices.packagePath = AnsiToWide(MakeProductPackage(root_, false));
  choices.programFolder = AnsiToWide(folder_);
  auto installer = Installer(choices);
  // With no held package, Unpack fails as PointNull, though a real package lies at packagePath.
  const InstallResult result = installer->Unpack();
  EXPECT_EQ(result.status, InstallStatus::kFailed);
  EXPECT_EQ(result.error, kInstallPointNull);
  EXPECT_EQ(result.errorName, "PointNull");
  EXPECT_FALSE(fs::exists(folder_ + "/test.exe"));
}

TEST_F(PackageInstallerTest, MissingChosenFolderBecomesTheDefaultOne) {
  InstallChoices choices;
  HoldPackage(choices, MakeProductPackage(root_, false));
  choices.programFolder = AnsiToWide(root_ + "/NotThere");
  auto installer = Installer(choices);
  LogCapture log;
  const InstallResult result = RunAllSteps(*installer);
  ASSERT_EQ(result.status, InstallStatus::kInstalled);
  // A chosen folder that does not exist is replaced by Test Product under the machine's Program
  // Files (x86) folder, and the missing folder is never created.
  const std::string expected = MachineFolder("Program Files (x86)") + "/Test Product";
  EXPECT_TRUE(Logged(log, "Install Path : " + expected));
  EXPECT_EQ(installer->ProgramFolder(), AnsiToWide(expected));
  EXPECT_EQ(result.programFolder, AnsiToWide(expected));
  EXPECT_EQ(ReadBytes(expected + "/test.exe"), "main executable");
  EXPECT_FALSE(fs::exists(root_ + "/NotThere"));
  DeleteUninstallKey("Test Product");
}

}  // namespace
