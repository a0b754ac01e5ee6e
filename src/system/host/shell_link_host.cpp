// Shell links on the host: a text record at the link's path, one "key=value"
// a line ("\\" and line ends escaped), read back by ReadShellLink.
#include <cstdlib>
#include <sstream>
#include <string>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/held_file.h"
#include "system/shell_link.h"
#include "system/text_convert.h"

namespace {

// ReadShellLink rejects any file whose first line is not exactly this.
constexpr char kHeader[] = "[ShellLink]";

// Only backslashes and line ends are escaped; an "=" needs no escape because the reader splits
// each line at its first "=" and key names contain none.
std::string Escape(const std::wstring& text) {
  std::string out;
  for (const char c : WideToAnsi(text)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Undoes Escape: "\n" becomes a line feed, and any other escaped character stands for itself; a
// lone trailing backslash is kept as it is.
std::wstring Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    } else {
      out.push_back(text[i]);
    }
  }
  return AnsiToWide(out);
}

}  // namespace

bool CreateShellLink(const std::wstring& folder, const std::wstring& name,
                     const ShellLinkInfo& link) {
  // For folder "D" and name "App" the link is "D<separator>App.lnk", whatever the name already
  // ends with.
  const std::wstring path = folder + kPathSeparator + name + L".lnk";
  std::ostringstream record;
  // An empty icon path is written as the target, so a link read back with a non-empty target never
  // has an empty iconPath.
  record << kHeader << '\n'
         << "target=" << Escape(link.target) << '\n'
         << "arguments=" << Escape(link.arguments) << '\n'
         << "workingFolder=" << Escape(link.workingFolder) << '\n'
         << "description=" << Escape(link.description) << '\n'
         << "iconPath=" << Escape(link.iconPath.empty() ? link.target : link.iconPath) << '\n'
         << "iconIndex=" << link.iconIndex << '\n'
         << "hotKey=" << link.hotKey << '\n'
         << "showCommand=" << link.showCommand << '\n';
  // The Programs folders and the desktop are the user's: written through a
  // held file, never through a link planted at the name.
  const std::string bytes = record.str();
  std::string error;
  // Only success is reported; the error text from the held write is not passed on.
  return WriteWholeFileHeld(path, bytes.data(), bytes.size(), error);
}

bool ReadShellLink(const std::wstring& linkPath, ShellLinkInfo& link) {
  std::string bytes;
  if (!ReadWholeFile(linkPath, bytes)) return false;
  std::istringstream lines(bytes);
  std::string line;
  // An unreadable file or a wrong first line returns false and leaves link unchanged.
  if (!std::getline(lines, line) || line != kHeader) return false;
  // Parsed into a fresh record, so fields missing from the file keep their defaults and a partly
  // read file never mixes with link's old contents.
  ShellLinkInfo read;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    // Lines without "=" are skipped, and unknown keys fall through every branch below.
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "target") {
      read.target = Unescape(value);
    } else if (key == "arguments") {
      read.arguments = Unescape(value);
    } else if (key == "workingFolder") {
      read.workingFolder = Unescape(value);
    } else if (key == "description") {
      read.description = Unescape(value);
    } else if (key == "iconPath") {
      read.iconPath = Unescape(value);
    } else if (key == "iconIndex") {
      // atoi gives 0 for text that is not a number.
      read.iconIndex = std::atoi(value.c_str());
    } else if (key == "hotKey") {
      // The parsed int keeps only its low 16 bits.
      read.hotKey = static_cast<uint16_t>(std::atoi(value.c_str()));
    } else if (key == "showCommand") {
      read.showCommand = std::atoi(value.c_str());
    }
  }
  link = read;
  return true;
}
