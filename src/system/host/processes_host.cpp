// Processes of the host from /proc. A process's executable file name is the
// last component of /proc/<pid>/exe (its comm name when that link cannot be
// read); zombies have ended and are not listed. The list starts with a
// stand-in for the system idle process, as a Toolhelp snapshot does.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "system/folders.h"
#include "system/process_walks.h"
#include "system/text_convert.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string ProcFile(uint32_t processId, const char* name) {
  return "/proc/" + std::to_string(processId) + "/" + name;
}

std::string ExecutablePath(uint32_t processId) {
  char buffer[4096];
  const ssize_t length = readlink(ProcFile(processId, "exe").c_str(), buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(length));
  // The kernel marks an executable removed since the start.
  static const std::string kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

// The state letter of /proc/<pid>/stat, behind the parenthesised name.
char ProcessState(uint32_t processId) {
  std::ifstream file(ProcFile(processId, "stat"));
  std::string text;
  std::getline(file, text);
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return '?';
  return text[close + 2];
}

std::string ExecutableName(uint32_t processId) {
  const std::string path = ExecutablePath(processId);
  if (!path.empty()) return path.substr(path.rfind('/') + 1);
  std::ifstream file(ProcFile(processId, "comm"));
  std::string name;
  std::getline(file, name);
  return name;
}

bool ProcSnapshot(std::vector<ProcessEntry>& entries) {
  const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return false;
  std::vector<ProcessEntry> found;
  while (const dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || id == 0) continue;
    const uint32_t processId = static_cast<uint32_t>(id);
    const char state = ProcessState(processId);
    if (state == 'Z' || state == 'X' || state == '?') continue;  // ended or gone
    const std::string name = ExecutableName(processId);
    if (name.empty()) continue;
    found.push_back(ProcessEntry{processId, AnsiToWide(name)});
  }
  std::sort(found.begin(), found.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.processId < b.processId; });
  entries.clear();
  entries.push_back(ProcessEntry{0, L"[System Process]"});
  entries.insert(entries.end(), found.begin(), found.end());
  return true;
}

bool KillProcess(uint32_t processId) {
  // TerminateProcess ends a process at once, without asking it.
  return kill(static_cast<pid_t>(processId), SIGKILL) == 0;
}

std::wstring ImagePath(uint32_t processId) {
  std::wstring path = AnsiToWide(ExecutablePath(processId));
  if (path.size() > kMaxPathChars) path.resize(kMaxPathChars);
  return path;
}

}  // namespace

const ProcessSources& SystemProcessSources() {
  static const ProcessSources sources{&ProcSnapshot, &KillProcess, &ImagePath};
  return sources;
}
