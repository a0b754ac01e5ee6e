// Finding, stopping and starting processes under Wine. The child processes
// are copies of this test program under other names: started with
// ORVANE_TEST_CHILD set, a copy does only what that variable says (sleep or
// exit with a code) and never runs the tests.
#include "system/processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "config/product_config.h"
// After <windows.h>.
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/shell_execute.h"
#include "system/text_convert.h"
#include "wine/system/scratch_folder.h"

namespace {

constexpr char kChildVariable[] = "ORVANE_TEST_CHILD";

// Runs before main: "sleep" keeps the process alive for two minutes,
// "exit:N" ends it with exit code N.
const bool g_childRole = [] {
  char role[64] = {};
  if (GetEnvironmentVariableA(kChildVariable, role, sizeof role) == 0) return false;
  const std::string text = role;
  if (text.rfind("exit:", 0) == 0) ExitProcess(static_cast<UINT>(std::atoi(text.c_str() + 5)));
  Sleep(120000);
  ExitProcess(0);
}();

std::wstring OwnPath() {
  wchar_t buffer[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return buffer;
}

class Children {
 public:
  Children(const ScratchFolder& folder, const std::wstring& name) : path_(folder / name) {
    CopyFileW(OwnPath().c_str(), path_.c_str(), FALSE);
  }
  ~Children() {
    for (const PROCESS_INFORMATION& child : children_) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, 5000);
      CloseHandle(child.hProcess);
    }
  }
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  void StartSleeping() {
    SetEnvironmentVariableA(kChildVariable, "sleep");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring commandLine = L"\"" + path_ + L"\"";
    const BOOL started = CreateProcessW(path_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started);
    CloseHandle(child.hThread);
    children_.push_back(child);
    // Until the child's loader has set up its module list, its executable
    // path cannot be read, and a path filter lets an unreadable path pass;
    // the tests want a child whose path the filter really sees.
    ASSERT_TRUE(WaitForModulePath(child.hProcess)) << "the child's path never became readable";
  }

  static bool WaitForModulePath(HANDLE process) {
    for (int i = 0; i < 200; ++i) {
      wchar_t buffer[MAX_PATH] = {};
      if (GetModuleFileNameExW(process, nullptr, buffer, MAX_PATH) != 0) return true;
      if (WaitForSingleObject(process, 50) != WAIT_TIMEOUT) return false;
    }
    return false;
  }

  // Children still running, after giving terminations time to land.
  size_t RunningAfter(DWORD waitMs) {
    size_t running = 0;
    for (const PROCESS_INFORMATION& child : children_) {
      if (WaitForSingleObject(child.hProcess, waitMs) == WAIT_TIMEOUT) ++running;
    }
    return running;
  }

  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    for (const PROCESS_INFORMATION& child : children_) ids.push_back(child.dwProcessId);
    return ids;
  }

 private:
  std::wstring path_;
  std::vector<PROCESS_INFORMATION> children_;
};

TEST(ProcessesWin32, TwoClosingRoundsStopTwoOfThree) {
  ScratchFolder folder(L"orvane-close");
  // One of the product's own process names.
  const std::wstring name = L"OrvaneWebGpu.exe";
  Children children(folder, name);
  for (int i = 0; i < 3; ++i) children.StartSleeping();
  EXPECT_TRUE(IsProcessRunning(name));
  EXPECT_TRUE(IsProcessRunning(L"orvanewebgpu.EXE"));
  EXPECT_FALSE(IsProcessRunning(L" " + name));
  uint32_t id = 0;
  ASSERT_TRUE(FindProcessByName(name, id));
  const std::vector<DWORD> ids = children.Ids();
  EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());

  CloseNamedProcesses(GetProductConfig()->GetProcessNames());
  CloseNamedProcesses(GetProductConfig()->GetProcessNames());
  EXPECT_EQ(children.RunningAfter(2000), 1u);
  EXPECT_TRUE(IsProcessRunning(name));
}

TEST(ProcessesWin32, PathFilterSparesProcessesElsewhere) {
  ScratchFolder folder(L"orvane-filter");
  const std::wstring name = L"orvane-filter-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  Children children(folder, name);
  children.StartSleeping();
  EXPECT_FALSE(KillProcessByName(name, L"C:\\no\\such\\folder\\"));
  EXPECT_EQ(children.RunningAfter(200), 1u);
  EXPECT_TRUE(KillProcessByName(name, folder.Path() + L"\\"));
  EXPECT_EQ(children.RunningAfter(2000), 0u);
  EXPECT_FALSE(IsProcessRunning(name));
  EXPECT_FALSE(KillProcessByName(name));
}

TEST(ProcessesWin32, ElevatedStartKeepsTheProcessHandle) {
  ScratchFolder folder(L"orvane-runas");
  const std::wstring program = folder / L"Orvane Downloader.exe";
  ASSERT_TRUE(CopyFileW(OwnPath().c_str(), program.c_str(), FALSE));
  SetEnvironmentVariableA(kChildVariable, "exit:7");
  ProcessHandle process;
  const intptr_t result = StartElevated(program, L"/install --app-from official", 0, process);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  EXPECT_GT(result, 32);
  ASSERT_TRUE(process.IsValid());
  ASSERT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(process.Native()), 20000), WAIT_OBJECT_0);
  uint32_t code = 0;
  ASSERT_TRUE(process.GetExitCode(code));
  EXPECT_EQ(code, 7u);

  ProcessHandle missing;
  EXPECT_LE(StartElevated(folder / L"missing.exe", L"", 0, missing), 32);
  EXPECT_FALSE(missing.IsValid());
}

}  // namespace
