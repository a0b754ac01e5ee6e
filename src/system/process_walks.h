// The process walks of processes.h with their operating-system calls passed
// in. The public operations run them over the platform's own calls; tests run
// them over stand-ins to see which entries are compared and which processes
// are terminated. Not for use outside src/system and its tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProcessEntry {
  uint32_t processId = 0;
  std::wstring exeFile;  // file name of the executable, no folder
};

struct ProcessSources {
  // The entries of a new process snapshot in order, the system idle process
  // first. False when no snapshot could be taken.
  std::function<bool(std::vector<ProcessEntry>& entries)> snapshot;
  // Opens the process for termination and terminates it with exit code 0.
  std::function<bool(uint32_t processId)> terminate;
  // The process's executable path (at most 260 characters), empty when it
  // cannot be read.
  std::function<std::wstring(uint32_t processId)> imagePath;
};

// The platform's own calls: a Toolhelp snapshot on Windows, /proc on the host.
const ProcessSources& SystemProcessSources();

bool IsProcessRunningFrom(const ProcessSources& sources, const std::wstring& exeName);
bool FindProcessByNameFrom(const ProcessSources& sources, const std::wstring& exeName,
                           uint32_t& processId);
bool KillProcessByNameFrom(const ProcessSources& sources, const std::wstring& exeName,
                           const std::wstring& pathFilter);
