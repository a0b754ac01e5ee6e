// The installation order under Wine, for tests/wine/install_order_test.sh,
// which checks its results from outside. Three modes:
//   install_runner PACKAGE [--version V] [--release-date D] [--seconds N]
//                  [--program-folder F] [--temp T]
//     installs PACKAGE into the default program folder (or F) through
//     PackageInstaller, with the desktop shortcut and the plan chosen, TEMP
//     and TMP set to T when given (a folder that exists); prints
//     the install log's lines ("log: "), the steps' results ("step: "), what
//     the installation reported ("observer: "), the program folder and the
//     random token.
//   install_runner --read-link LINK
//     prints what a shell link holds (target, working folder, description,
//     arguments).
//   install_runner --close-three PROGRAM NAME
//     starts three copies of PROGRAM named NAME that keep running, calls
//     CloseNamedProcesses of the product's process list twice and prints how many still run.
// Exit code 0 when the mode ran through, 1 with a "FAILED: " line otherwise,
// 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "config/product_config.h"
#include "install/install_error.h"
#include "install/package_installer.h"
#include "system/com_scope.h"
#include "system/folder_tree.h"
#include "system/held_file.h"
#include "system/install_log.h"
#include "system/processes.h"
#include "system/shell_link.h"

namespace {

constexpr int kCopies = 3;
// English whatever the prefix's locale, so the shortcut texts are known.
constexpr int kEnglishLanguageId = 0x0409;
constexpr DWORD kStartWaitMs = 1000;  // per copy
constexpr DWORD kEndSettleMs = 3000;

// The token step reports from its own thread: one line at a time.
std::mutex& OutputLock() {
  static std::mutex lock;
  return lock;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &narrow[0], needed, nullptr, nullptr);
  return narrow;
}

void PrintLine(const std::string& line) {
  std::lock_guard<std::mutex> hold(OutputLock());
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int Fail(const std::string& message) {
  PrintLine("FAILED: " + message);
  return 1;
}

int PrintLogLine(const char* text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  PrintLine("log: " + line);
  return 1;
}

// Says what the installation reported besides its progress.
class PrintingObserver : public IInstallObserver {
 public:
  // The progress lines are many and say nothing the checks use.
  void OnInstallProgress(int) override {}
  void OnUnpackFailed() override { Say("OnUnpackFailed"); }
  void LookUpCookieToken(const std::wstring& programFolder) override {
    Say("LookUpCookieToken " + ToUtf8(programFolder));
  }

 private:
  static void Say(const std::string& what) { PrintLine("observer: " + what); }
};

const char* StatusName(InstallStatus status) {
  switch (status) {
    case InstallStatus::kInstalled:
      return "installed";
    case InstallStatus::kCancelled:
      return "cancelled";
    default:
      return "failed";
  }
}

int Install(const std::vector<std::wstring>& args) {
  InstallChoices choices;
  choices.packagePath = args[0];
  choices.desktopShortcut = true;
  choices.joinPlan = true;
  for (size_t i = 1; i + 1 < args.size(); i += 2) {
    const std::string value = ToUtf8(args[i + 1]);
    if (args[i] == L"--version") {
      choices.version = value;
    } else if (args[i] == L"--release-date") {
      choices.releaseDate = value;
    } else if (args[i] == L"--seconds") {
      choices.downloadSeconds = std::atoi(value.c_str());
    } else if (args[i] == L"--program-folder") {
      choices.programFolder = args[i + 1];
    } else if (args[i] == L"--temp") {
      // GetTempPathW reads TMP first, then TEMP.
      if (GetFileAttributesW(args[i + 1].c_str()) == INVALID_FILE_ATTRIBUTES ||
          !SetEnvironmentVariableW(L"TMP", args[i + 1].c_str()) ||
          !SetEnvironmentVariableW(L"TEMP", args[i + 1].c_str())) {
        return Fail("cannot set TEMP to " + value);
      }
    } else {
      PrintLine("unknown option " + ToUtf8(args[i]));
      return 2;
    }
  }
  if (args.size() % 2 == 0) {
    PrintLine("option " + ToUtf8(args.back()) + " needs a value");
    return 2;
  }

  // The package held open for reading, as the setup holds what it verified.
  std::string openError;
  std::shared_ptr<HeldFile> package = HeldFile::OpenForReading(args[0], openError);
  if (!package) return Fail("cannot open the package: " + openError);
  choices.package = std::move(package);

  GetLog().SetLineSink(&PrintLogLine);
  // The window loads its texts when it opens, before any installation.
  SelectLanguage(GetProductNameWide().c_str(), kEnglishLanguageId);
  PrintingObserver observer;
  InstallResult result;
  std::string token;
  std::wstring folder;
  {
    // The steps in the setup flow's order, each after the one before it.
    PackageInstaller installer(observer, choices);
    result = installer.Unpack();
    PrintLine(std::string("step: unpack ") + StatusName(result.status) +
              " new=" + (result.newInstall ? "1" : "0"));
    if (result.status == InstallStatus::kInstalled && installer.RunMainExe()) {
      PrintLine("step: main executable run");
      installer.Register();
      PrintLine("step: registered");
    }
    installer.WaitForTokenChecker();
    token = installer.RandomToken();
    folder = installer.ProgramFolder();
  }
  GetLog().SetLineSink(nullptr);
  if (result.status != InstallStatus::kInstalled) {
    return Fail("installation error " + std::to_string(result.error) + " (" + result.errorName +
                ")");
  }
  PrintLine("program folder: " + ToUtf8(folder));
  PrintLine("token: " + token);
  PrintLine("installed");
  return 0;
}

int ReadLink(const std::wstring& path) {
  const ComLibraryScope com;
  ShellLinkInfo link;
  if (!ReadShellLink(path, link)) return Fail("cannot read the link " + ToUtf8(path));
  PrintLine("target: " + ToUtf8(link.target));
  PrintLine("working folder: " + ToUtf8(link.workingFolder));
  PrintLine("description: " + ToUtf8(link.description));
  PrintLine("arguments: " + ToUtf8(link.arguments));
  return 0;
}

// Child processes, ended and released when the check is over.
class Copies {
 public:
  ~Copies() {
    for (const PROCESS_INFORMATION& child : children_) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, kEndSettleMs);
      CloseHandle(child.hProcess);
    }
  }
  bool Start(const std::wstring& path) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
      return false;
    }
    CloseHandle(child.hThread);
    children_.push_back(child);
    return true;
  }
  // Children still running once terminations had time to land.
  int Running(DWORD waitMs) const {
    int running = 0;
    for (const PROCESS_INFORMATION& child : children_) {
      if (WaitForSingleObject(child.hProcess, waitMs) == WAIT_TIMEOUT) ++running;
    }
    return running;
  }

 private:
  std::vector<PROCESS_INFORMATION> children_;
};

bool WriteText(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

int CloseThree(const std::wstring& program, const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp, length) + L"orvane-close-three-" + std::to_wstring(GetCurrentProcessId());
  DeleteFolderTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\" + name;
  int result = 0;
  {
    Copies copies;
    if (!CopyFileW(program.c_str(), copy.c_str(), FALSE)) {
      result = Fail("cannot copy " + ToUtf8(program));
    } else if (!WriteText(copy + L".behaviour.txt", "stay=-1\n")) {
      result = Fail("cannot write the behaviour file");
    } else {
      for (int i = 0; i < kCopies && result == 0; ++i) {
        if (!copies.Start(copy)) result = Fail("cannot start " + ToUtf8(copy));
      }
    }
    if (result == 0) {
      // A copy that ended on its own would pass for a closed one.
      const int started = copies.Running(kStartWaitMs);
      PrintLine("running before: " + std::to_string(started));
      CloseNamedProcesses(GetProductConfig()->GetProcessNames());
      CloseNamedProcesses(GetProductConfig()->GetProcessNames());
      PrintLine("running after two closing rounds: " +
                std::to_string(copies.Running(kEndSettleMs)));
      PrintLine(std::string("still found by name: ") + (IsProcessRunning(name) ? "yes" : "no"));
    }
  }
  DeleteFolderTree(folder);
  return result;
}

int Usage() {
  PrintLine(
      "usage: orvane_install_runner PACKAGE [--version V] [--release-date D] [--seconds N]\n"
      "                             [--program-folder F] [--temp T]\n"
      "       orvane_install_runner --read-link LINK\n"
      "       orvane_install_runner --close-three PROGRAM NAME");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == L"--read-link") return args.size() == 2 ? ReadLink(args[1]) : Usage();
  if (args[0] == L"--close-three") return args.size() == 3 ? CloseThree(args[1], args[2]) : Usage();
  if (args[0].rfind(L"--", 0) == 0) return Usage();
  return Install(args);
}
