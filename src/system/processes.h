// Finding and stopping processes by their executable file name (the name
// only, no folder, compared without regard to case), and stopping the
// product's own processes before they are overwritten.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when a process of that name runs. The first entry of the system's
// process list (the system idle process) is not compared.
bool IsProcessRunning(const std::wstring& exeName);
// The id of the first process of that name, the first entry included.
bool FindProcessByName(const std::wstring& exeName, uint32_t& processId);
// Terminates the first process of that name (exit code 0) and answers true;
// later processes of the same name are left alone. With a non-empty
// `pathFilter` only a process whose executable path contains the filter, or
// whose path cannot be read, qualifies. False when no process qualified. A
// process that cannot be opened or terminated still counts as tried.
bool KillProcessByName(const std::wstring& exeName,
                       const std::wstring& pathFilter = std::wstring());
// KillProcessByName, without a filter, for every name of the comma-separated
// list (SplitNameList): one process of each name is stopped per call.
void CloseNamedProcesses(const std::string& nameList);

// A comma-separated name list of the product configuration, split at every
// comma without trimming (" a.exe" keeps its blank and so matches nothing).
// An empty text is an empty list.
std::vector<std::wstring> SplitNameList(const std::string& list);
