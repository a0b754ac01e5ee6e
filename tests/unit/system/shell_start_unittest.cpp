// Program starts on the host: what is recorded, what runs, and the handle
// of an elevated start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "system/host/shell_record.h"
#include "system/privileges.h"
#include "system/shell_execute.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

// Builds a path under the test machine's root folder, joined with a forward slash.
std::string Root(const std::string& relative) { return MachineRoot() + "/" + relative; }

// Makes the parent folders, writes the text, and sets mode 0755 or 0644, which decides whether the
// host can run the file directly.
void WriteProgram(const std::string& path, const std::string& text, bool executable) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(WriteWholeFile(AnsiToWide(path), text));
  chmod(path.c_str(), executable ? 0755 : 0644);
}

// Polls the handle until the process has ended.
uint32_t ExitCodeOf(ProcessHandle& process) {
  // Gives up after 1000 polls 10 ms apart, about ten seconds, and then returns kStillActive. A
  // failing GetExitCode returns the sentinel 0xDEAD, so the caller's comparison fails.
  uint32_t code = kStillActive;
  for (int i = 0; i < 1000 && code == kStillActive; ++i) {
    if (!process.GetExitCode(code)) return 0xDEAD;
    if (code == kStillActive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return code;
}

// The script writes each argument on its own line and exits with 7. This checks both the exit code
// read through the handle and how the parameter string is split: the quotes inside ab"c d" are
// dropped and the space between them is kept, giving one argument.
TEST(ShellStart, ElevatedStartRunsAProgramWithItsArguments) {
  DeleteFileAt(AnsiToWide(ShellRecordPath()));
  const std::string program = Root("Program Files/Orvane/recorder");
  WriteProgram(program,
               "#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n"
               "exit 7\n",
               true);
  ProcessHandle process;
  const intptr_t result = StartElevated(
      AnsiToWide(program), L"/install /ID:ab\"c d\" --app-from official", kShowHide, process);
  // Results above 32 mean success. The start is recorded once, with verb runas and an empty
  // working folder.
  EXPECT_GT(result, 32);
  ASSERT_TRUE(process.IsValid());
  EXPECT_EQ(ExitCodeOf(process), 7u);
  std::string arguments;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(Root("Program Files/Orvane/arguments.txt")), arguments));
  EXPECT_EQ(arguments, "/install\n/ID:abc d\n--app-from\nofficial\n");

  const std::vector<ShellRecord> records = ReadShellRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].api, "ShellExecuteExW");
  EXPECT_EQ(records[0].verb, "runas");
  EXPECT_EQ(records[0].file, program);
  EXPECT_EQ(records[0].parameters, "/install /ID:ab\"c d\" --app-from official");
  EXPECT_EQ(records[0].folder, "");
  EXPECT_EQ(records[0].show, kShowHide);
}

// A copy of sleep keeps running, so the first exit code is kStillActive. Terminate(0) ends it with
// code 0. After Close the handle is invalid and GetExitCode fails.
TEST(ShellStart, ElevatedStartOfAProgramThatKeepsRunning) {
  const std::string program = Root("sleeper");
  fs::copy_file(fs::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep", program);
  ProcessHandle process;
  ASSERT_GT(StartElevated(AnsiToWide(program), L"300", kShowHide, process), 32);
  uint32_t code = 0;
  ASSERT_TRUE(process.GetExitCode(code));
  EXPECT_EQ(code, kStillActive);
  EXPECT_TRUE(process.Terminate(0));
  ASSERT_TRUE(process.GetExitCode(code));
  EXPECT_EQ(code, 0u);
  process.Close();
  EXPECT_FALSE(process.IsValid());
  EXPECT_FALSE(process.GetExitCode(code));
}

// A non-executable file starting with MZ is recorded as started but never run, so no handle comes
// back. Missing files leave no record.
TEST(ShellStart, WindowsProgramsAreRecordedOnlyAndMissingFilesFail) {
  DeleteFileAt(AnsiToWide(ShellRecordPath()));
  const std::string windowsProgram = Root("Program Files/Orvane/Orvane Downloader.exe");
  WriteProgram(windowsProgram, "MZ not for this machine", false);
  ProcessHandle process;
  EXPECT_GT(StartElevated(AnsiToWide(windowsProgram), L"/install", kShowHide, process), 32);
  EXPECT_FALSE(process.IsValid());  // nothing runs, nothing to wait for
  // Both calls on the missing file return 2 and leave no record, which is why only two records
  // follow: the program above and the URL.
  EXPECT_EQ(StartElevated(AnsiToWide(Root("missing.exe")), L"", kShowHide, process), 2);
  EXPECT_EQ(ShellExecuteOpen(AnsiToWide(Root("missing.exe")), L"", L"", kShowNormal), 2);
  EXPECT_GT(ShellExecuteOpen(L"https://orvane.example/thanks?a=1&b=2", L"", L"", kShowNormal), 32);

  const std::vector<ShellRecord> records = ReadShellRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].file, windowsProgram);
  EXPECT_EQ(records[1].api, "ShellExecuteW");
  EXPECT_EQ(records[1].verb, "open");
  EXPECT_EQ(records[1].file, "https://orvane.example/thanks?a=1&b=2");
  EXPECT_EQ(records[1].show, kShowNormal);
}

// RunAsShellUser starts through CreateProcessWithTokenW on an elevated machine that has a taskbar.
// When the setup is not elevated, or Windows is older than Vista, it falls back to ShellExecuteW.
// An elevated machine without a taskbar starts nothing and returns false.
TEST(ShellStart, RunAsShellUserChoosesHowToStart) {
  const std::string program = Root("Program Files/Orvane/Orvane Downloader.exe");
  WriteProgram(program, "MZ", false);
  struct Case {
    const char* machine;
    bool started;
    const char* api;
  };
  const Case cases[] = {
      {"", true, "CreateProcessWithTokenW"},  // elevated on Windows 10 with a taskbar
      {"shell_tray=0\n", false, ""},          // no desktop user's token: nothing starts
      {"user_admin=0\n", true, "ShellExecuteW"},
      {"user_admin=0\nshell_tray=0\n", true, "ShellExecuteW"},
      {"windows_version=5.1.2600\n", true, "ShellExecuteW"},  // before Vista
  };
  for (const Case& c : cases) {
    const ScopedMachineIni machine(c.machine);
    // Clearing the record file makes each case's count start from zero.
    DeleteFileAt(AnsiToWide(ShellRecordPath()));
    EXPECT_EQ(RunAsShellUser(AnsiToWide(program), L" --installmode --runapp",
                             AnsiToWide(Root("Program Files/Orvane")), kShowNormal),
              c.started)
        << c.machine;
    const std::vector<ShellRecord> records = ReadShellRecords();
    // A start leaves exactly one record; a refusal leaves none.
    ASSERT_EQ(records.size(), c.started ? 1u : 0u) << c.machine;
    if (!c.started) continue;
    EXPECT_EQ(records[0].api, c.api) << c.machine;
    EXPECT_EQ(records[0].file, program);
    // The parameters are passed exactly, leading space included, and so is the working folder.
    EXPECT_EQ(records[0].parameters, " --installmode --runapp");
    EXPECT_EQ(records[0].folder, Root("Program Files/Orvane"));
  }
  const ScopedMachineIni machine("");
  // A missing program fails even on the default machine, where a start would use the token.
  EXPECT_FALSE(RunAsShellUser(AnsiToWide(Root("missing.exe")), L"", L"", kShowNormal));
}

// A web page opens as the desktop user or not at all while the setup is
// elevated; the plain "open" only where the setup has no rights to shed.
TEST(ShellStart, OpenUrlAsShellUserNeverOpensElevated) {
  const std::string url = "https://orvane.example/thanks?a=1&b=2";
  struct Case {
    const char* machine;
    const char* api;  // empty: nothing was started
    intptr_t result;
    bool noDesktopUser;
  };
  // Without a taskbar on an elevated machine, nothing starts, noDesktopUser is set and the result
  // is kUrlNotOpenedAsShellUser. The ShellExecuteW cases report 42 as the shell result.
  const Case cases[] = {
      {"", "CreateProcessWithTokenW", kUrlOpenedAsShellUser, false},
      {"shell_tray=0\n", "", kUrlNotOpenedAsShellUser, true},
      {"user_admin=0\n", "ShellExecuteW", 42, false},
      {"user_admin=0\nshell_tray=0\n", "ShellExecuteW", 42, false},
      {"windows_version=5.1.2600\n", "ShellExecuteW", 42, false},
  };
  for (const Case& c : cases) {
    const ScopedMachineIni machine(c.machine);
    DeleteFileAt(AnsiToWide(ShellRecordPath()));
    const UrlOpenResult opened = OpenUrlAsShellUser(AnsiToWide(url), 5);
    EXPECT_EQ(opened.shellResult, c.result) << c.machine;
    EXPECT_EQ(opened.noDesktopUser, c.noDesktopUser) << c.machine;
    const std::vector<ShellRecord> records = ReadShellRecords();
    // A non-empty api marks the cases that expect exactly one record.
    ASSERT_EQ(records.size(), *c.api != '\0' ? 1u : 0u) << c.machine;
    if (records.empty()) continue;
    EXPECT_EQ(records[0].api, c.api) << c.machine;
    // Every start uses verb open, the URL as file, no parameters and the show value 5 that was
    // passed in.
    EXPECT_EQ(records[0].verb, "open") << c.machine;
    EXPECT_EQ(records[0].file, url) << c.machine;
    EXPECT_EQ(records[0].parameters, "") << c.machine;
    EXPECT_EQ(records[0].show, 5) << c.machine;
  }
}

// The default machine is elevated and has a desktop user's token. With user_admin=0 and
// shell_tray=0, both answers turn false.
TEST(Privileges, MachineSaysWhetherTheSetupIsElevated) {
  EXPECT_TRUE(IsUserAdmin());
  EXPECT_TRUE(GetShellUserToken().IsValid());
  const ScopedMachineIni machine("user_admin=0\nshell_tray=0\n");
  EXPECT_FALSE(IsUserAdmin());
  EXPECT_FALSE(GetShellUserToken().IsValid());
}

}  // namespace
