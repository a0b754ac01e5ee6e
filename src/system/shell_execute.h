// Starting programs and opening documents through the shell: the plain
// "open" (ShellExecuteW) and the elevated "runas" start (ShellExecuteExW)
// that keeps the started process's handle.
//
// On the host nothing is handed to a shell: every start that succeeds is
// recorded in the machine root (system/host/shell_record.h). A file the host
// can execute (a regular file with execute permission) also runs as a child
// process, its parameters split into arguments as a Windows program's C
// runtime splits its command line; any other existing file (a Windows
// program, a document) and any URL is only recorded. A missing file fails
// with SE_ERR_FNF (2).
#pragma once
#include <cstdint>
#include <string>

// Show commands (SW_*).
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
// SW_SHOW: activated at the size and place the program chooses.
constexpr int kShowActivated = 5;

// ShellExecuteW and its kin answer above 32 when the start succeeded and an
// SE_ERR_* value (32 or less) when it failed.
inline bool ShellStartSucceeded(intptr_t answer) { return answer > 32; }

// Exit code of a process that still runs (STILL_ACTIVE).
constexpr uint32_t kStillActive = 259;

// The handle of a started process; closed when the holder goes.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool IsValid() const;
  // GetExitCodeProcess: kStillActive while the process runs.
  bool GetExitCode(uint32_t& exitCode);
  // TerminateProcess with `exitCode`.
  bool Terminate(uint32_t exitCode);
  // Closes the handle (idempotent).
  void Close();

  // Platform internals: the Windows HANDLE, or the host's child process id.
  intptr_t Native() const { return native_; }
  void Reset(intptr_t native);

 private:
  intptr_t native_ = 0;
  // Host only: the child was reaped and left this exit code.
  bool reaped_ = false;
  uint32_t exitCode_ = 0;
};

// ShellExecuteW with the verb "open", no owner window. An empty `folder` is
// none. Answers the instance value: above 32 on success.
intptr_t ShellExecuteOpen(const std::wstring& file, const std::wstring& parameters,
                          const std::wstring& folder, int showCommand);

// The elevated start: ShellExecuteExW with the verb "runas", no owner window,
// no working folder, keeping the process handle in `process` (it stays
// invalid when the start gives none). Answers the instance value: above 32
// on success. The setup already runs elevated, so no consent is asked.
intptr_t StartElevated(const std::wstring& file, const std::wstring& parameters, int showCommand,
                       ProcessHandle& process);
