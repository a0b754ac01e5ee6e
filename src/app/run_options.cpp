/*
 * Takes the install option and source words from the setup executable's file name. The bare name
 * is lower-cased, converted to the narrow code page and split on underscores. Its parts after the
 * first are divided around the first whole-number part: words before it join the option, words
 * after it join the source. Each word is cut down to letters, digits, '-' and '.', and words are
 * joined with '_'.
 */
#include "app/run_options.h"

#include <cctype>
#include <vector>

#include "system/platform_misc.h"
#include "system/text_convert.h"

namespace {

std::wstring BareFileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  // The <= takes the part after the last separator. Empty parts from leading, doubled or trailing
  // separators are skipped. Example: "a__b_" gives "a" and "b".
  while (begin <= text.size()) {
    size_t end = text.find(separator, begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

// A whole decimal integer: an optional sign, then digits and nothing else.
bool IsWholeInteger(const std::string& part) {
  // Callers pass only non-empty parts, so part[0] exists. A lone sign leaves nothing after it and
  // is rejected.
  size_t i = (part[0] == '+' || part[0] == '-') ? 1 : 0;
  if (i == part.size()) return false;
  for (; i < part.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return false;
  }
  return true;
}

// The words reach the product's command line: only letters, digits, '-' and
// '.' survive, so a crafted file name cannot add arguments or quotes.
std::string KeepSafeCharacters(const std::string& part) {
  std::string safe;
  for (char c : part) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x80 && std::isalnum(u)) || c == '-' || c == '.') safe += c;
  }
  return safe;
}

void AppendPart(std::string& text, const std::string& part) {
  if (!text.empty()) text += '_';
  text += part;
}

}  // namespace

void ParseSetupFileNameFrom(const std::wstring& modulePath, RunOptions& options) {
  const std::string name = WideToAnsi(LowerWide(BareFileName(modulePath)));
  const std::vector<std::string> parts = SplitNonEmpty(name, '_');
  if (parts.size() < 2) return;

  std::string option;
  std::string source;
  bool numberSeen = false;
  // Part 0, the name before the first underscore, is skipped. Example: "demo_full_x64_12_web.exe"
  // gives option "full_x64" and source "web".
  for (size_t i = 1; i < parts.size(); ++i) {
    // Every number part is dropped. Once any number has appeared, all later words go to the
    // source.
    if (IsWholeInteger(parts[i])) {
      numberSeen = true;
      continue;
    }
    const std::string safe = KeepSafeCharacters(parts[i]);
    // A part made only of removed characters adds nothing, not even a separator.
    if (safe.empty()) continue;
    AppendPart(numberSeen ? source : option, safe);
  }
  // Without a number part both fields keep their previous values rather than being cleared.
  if (!numberSeen) return;
  options.installOption = option;
  options.installSource = source;
}

void ParseSetupFileName(RunOptions& options) {
  ParseSetupFileNameFrom(GetModuleFilePath(), options);
}
