/*
 * Appends shell records to a text file under the machine root, one line each with tab-separated
 * escaped fields, and reads them back. Both calls hold g_recordLock, so appends and reads from
 * this process do not interleave.
 */
#include "system/host/shell_record.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "system/host/machine_root.h"

namespace {

std::mutex g_recordLock;

// Escaping backslash too makes the mapping reversible: a literal backslash followed by t becomes
// "\\\\t" and reads back as two characters, not a tab.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash is kept, and an escaped character other than t or n stands for
    // itself.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream stream(line);
  while (std::getline(stream, field, '\t')) fields.push_back(Unescape(field));
  // getline yields nothing for an empty last field, so "a\t" would give one field without this.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

}  // namespace

std::string ShellRecordPath() { return MachineRoot() + "/shell_records.txt"; }

void AppendShellRecord(const ShellRecord& record) {
  const std::lock_guard<std::mutex> hold(g_recordLock);
  // A file that cannot be opened takes no record and reports nothing.
  std::ofstream file(ShellRecordPath(), std::ios::app | std::ios::binary);
  file << Escape(record.api) << '\t' << Escape(record.verb) << '\t' << Escape(record.file) << '\t'
       << Escape(record.parameters) << '\t' << Escape(record.folder) << '\t' << record.show << '\n';
}

std::vector<ShellRecord> ReadShellRecords() {
  const std::lock_guard<std::mutex> hold(g_recordLock);
  std::vector<ShellRecord> records;
  // A missing file gives an empty list.
  std::ifstream file(ShellRecordPath(), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    const std::vector<std::string> fields = SplitTabs(line);
    // Malformed lines, including empty ones, are skipped rather than failing the read.
    if (fields.size() != 6) continue;
    ShellRecord record;
    record.api = fields[0];
    record.verb = fields[1];
    record.file = fields[2];
    record.parameters = fields[3];
    record.folder = fields[4];
    // Non-numeric text gives 0.
    record.show = std::atoi(fields[5].c_str());
    records.push_back(record);
  }
  return records;
}
