// Processes from a Toolhelp snapshot; termination and executable paths
// through process handles.
#include <windows.h>
// After windows.h:
#include <psapi.h>
#include <tlhelp32.h>

#include "system/process_walks.h"
#include "system/win32/kernel_handle.h"

namespace {

// Fills `entries` with each process's id and executable name. The list is cleared only once the
// snapshot exists, so on failure the caller keeps its old list; an empty snapshot still answers
// true.
bool ToolhelpSnapshot(std::vector<ProcessEntry>& entries) {
  const win32::KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // A failed snapshot is INVALID_HANDLE_VALUE, which the holder does not treat as empty.
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return false;
  entries.clear();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snapshot.get(), &entry)) return true;
  do {
    entries.push_back(ProcessEntry{entry.th32ProcessID, entry.szExeFile});
    entry.dwSize = sizeof entry;
  } while (Process32NextW(snapshot.get(), &entry));
  return true;
}

bool TerminateById(uint32_t processId) {
  const win32::KernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
  if (!process) return false;
  return TerminateProcess(process.get(), 0) != FALSE;
}

std::wstring ImagePath(uint32_t processId) {
  const win32::KernelHandle process(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) return std::wstring();
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameExW(process.get(), nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means the path was cut, so it yields an empty string, as a failure does.
  return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

}  // namespace

const ProcessSources& SystemProcessSources() {
  // Built once; the reference stays valid for the life of the process.
  static const ProcessSources sources{&ToolhelpSnapshot, &TerminateById, &ImagePath};
  return sources;
}
