// The host's record of what would have gone to the Windows shell: every
// successful program start or document open, and every settings broadcast,
// one line each in "<root>/shell_records.txt" (tab-separated fields, with
// "\\", "\t" and "\n" escaped), so tests can assert them.
#pragma once
#include <string>
#include <vector>

struct ShellRecord {
  std::string api;   // "ShellExecuteW", "ShellExecuteExW", "CreateProcessWithTokenW", "SendMessage"
  std::string verb;  // "open", "runas"; for a broadcast its message
  std::string file;
  std::string parameters;
  std::string folder;
  int show = 0;
};

void AppendShellRecord(const ShellRecord& record);
// Every record in order; empty when there is none.
std::vector<ShellRecord> ReadShellRecords();
// Path of the record file.
std::string ShellRecordPath();
