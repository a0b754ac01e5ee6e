// The shell's program starts on the host: recorded in the machine root, and
// run as a child process when the file is a program of this machine.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "system/host/command_line.h"
#include "system/host/host_start.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

extern char** environ;

namespace {

bool IsUrl(const std::string& file) { return file.find("://") != std::string::npos; }

bool IsRunnable(const std::string& file) {
  struct stat info;
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

// Starts the program with the arguments of its command line; 0 on failure.
pid_t SpawnProgram(const std::string& file, const std::string& parameters,
                   const std::string& folder) {
  std::vector<std::string> arguments{file};
  for (const std::wstring& argument : SplitCommandLine(AnsiToWide(parameters))) {
    arguments.push_back(WideToAnsi(argument));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int failed = posix_spawn(&child, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? child : 0;
}

}  // namespace

namespace host {

intptr_t StartAndRecord(const ShellRecord& record, ProcessHandle* process) {
  const bool url = record.verb == "open" && IsUrl(record.file);
  if (!url) {
    struct stat info;
    if (record.file.empty() || stat(record.file.c_str(), &info) != 0) return kStartFileNotFound;
    if (IsRunnable(record.file)) {
      const pid_t child = SpawnProgram(record.file, record.parameters, record.folder);
      if (child == 0) return kStartNoProgram;
      if (process != nullptr) process->Reset(child);
    }
  }
  AppendShellRecord(record);
  return kStartDone;
}

}  // namespace host

intptr_t ShellExecuteOpen(const std::wstring& file, const std::wstring& parameters,
                          const std::wstring& folder, int showCommand) {
  ProcessHandle unused;
  return host::StartAndRecord(ShellRecord{"ShellExecuteW", "open", WideToAnsi(file),
                                          WideToAnsi(parameters), WideToAnsi(folder), showCommand},
                              &unused);
}

intptr_t StartElevated(const std::wstring& file, const std::wstring& parameters, int showCommand,
                       ProcessHandle& process) {
  process.Close();
  return host::StartAndRecord(ShellRecord{"ShellExecuteExW", "runas", WideToAnsi(file),
                                          WideToAnsi(parameters), std::string(), showCommand},
                              &process);
}

// The handle of a child of this process: its exit code is collected with
// waitpid once it has ended.
bool ProcessHandle::GetExitCode(uint32_t& exitCode) {
  if (native_ == 0) return false;
  if (!reaped_) {
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(native_), &status, WNOHANG);
    if (done == 0) {
      exitCode = kStillActive;
      return true;
    }
    if (done < 0) return false;
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status)) : 1u;
  }
  exitCode = exitCode_;
  return true;
}

bool ProcessHandle::Terminate(uint32_t exitCode) {
  if (native_ == 0 || reaped_) return false;
  if (kill(static_cast<pid_t>(native_), SIGKILL) != 0) return false;
  int status = 0;
  waitpid(static_cast<pid_t>(native_), &status, 0);
  reaped_ = true;
  exitCode_ = exitCode;  // as TerminateProcess sets it
  return true;
}

void ProcessHandle::Close() {
  // Collect a child that has ended so it does not linger; one still running
  // is left to run, as closing a Windows process handle leaves it.
  if (native_ != 0 && !reaped_) {
    int status = 0;
    waitpid(static_cast<pid_t>(native_), &status, WNOHANG);
  }
  native_ = 0;
  reaped_ = false;
}
