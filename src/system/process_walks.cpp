#include "system/process_walks.h"

#include "system/processes.h"
#include "system/text_convert.h"

namespace {

// Comparing sizes first rejects names of different length without lowering either text.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && LowerWide(a) == LowerWide(b);
}

// Whether a process passes the path filter: no filter, an unreadable path or
// a path that contains the filter text.
bool PassesFilter(const ProcessSources& sources, uint32_t processId,
                  const std::wstring& pathFilter) {
  if (pathFilter.empty()) return true;
  const std::wstring path = sources.imagePath(processId);
  // An unreadable path passes, so a process whose path cannot be read may still be terminated.
  return path.empty() || path.find(pathFilter) != std::wstring::npos;
}

}  // namespace

bool IsProcessRunningFrom(const ProcessSources& sources, const std::wstring& exeName) {
  std::vector<ProcessEntry> entries;
  // An empty snapshot counts as no match, because it does not even hold the idle entry that is
  // skipped.
  if (!sources.snapshot(entries) || entries.empty()) return false;
  // The first entry is the system idle process and is not compared.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (SameName(entries[i].exeFile, exeName)) return true;
  }
  return false;
}

bool FindProcessByNameFrom(const ProcessSources& sources, const std::wstring& exeName,
                           uint32_t& processId) {
  std::vector<ProcessEntry> entries;
  // Index 0 is compared here as well, and an empty snapshot simply finds nothing.
  if (!sources.snapshot(entries)) return false;
  for (const ProcessEntry& entry : entries) {
    if (SameName(entry.exeFile, exeName)) {
      processId = entry.processId;
      return true;
    }
  }
  return false;
}

bool KillProcessByNameFrom(const ProcessSources& sources, const std::wstring& exeName,
                           const std::wstring& pathFilter) {
  std::vector<ProcessEntry> entries;
  if (!sources.snapshot(entries) || entries.empty()) return false;
  for (size_t i = 1; i < entries.size(); ++i) {
    const ProcessEntry& entry = entries[i];
    if (!SameName(entry.exeFile, exeName)) continue;
    if (!PassesFilter(sources, entry.processId, pathFilter)) continue;
    // A process that cannot be opened or terminated still counts as tried.
    sources.terminate(entry.processId);
    // Returning at once leaves any later process of the same name running.
    return true;
  }
  return false;
}

bool IsProcessRunning(const std::wstring& exeName) {
  return IsProcessRunningFrom(SystemProcessSources(), exeName);
}

bool FindProcessByName(const std::wstring& exeName, uint32_t& processId) {
  return FindProcessByNameFrom(SystemProcessSources(), exeName, processId);
}

bool KillProcessByName(const std::wstring& exeName, const std::wstring& pathFilter) {
  return KillProcessByNameFrom(SystemProcessSources(), exeName, pathFilter);
}

std::vector<std::wstring> SplitNameList(const std::string& list) {
  std::vector<std::wstring> names;
  // Without this early return, an empty text would give one empty name.
  if (list.empty()) return names;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // When no comma is left, comma is npos and substr takes the rest. For example, "a.exe,,b.exe"
    // gives "a.exe", "" and "b.exe", and a trailing comma adds an empty name.
    names.push_back(AnsiToWide(list.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

void CloseNamedProcesses(const std::string& nameList) {
  for (const std::wstring& name : SplitNameList(nameList)) KillProcessByName(name);
}
