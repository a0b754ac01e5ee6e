/*
 * Parses a release text into a label, a version and a date, alongside string helpers that the
 * reports use.
 */
#include "setup/release_text.h"

#include <vector>

#include "system/text_convert.h"

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string WithoutDots(const std::string& version) {
  std::string digits;
  for (char c : version) {
    if (c != '.') digits += c;
  }
  return digits;
}

bool ParseReleaseText(const std::string& text, const std::wstring& officialText,
                      ReleaseInfo& info) {
  if (text.size() < 6) return false;
  info.label = ReplaceAll(AnsiToWide(text), L"official", officialText);
  const std::string narrow = WideToOem(info.label);
  std::vector<std::string> words;
  std::string word;
  // The appended space flushes the last word; every space ends a word, so two spaces in a row give
  // an empty word.
  for (char c : narrow + " ") {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  info.versionNumber = words.empty() ? std::string() : words[0];
  info.releaseDate.clear();
  // The date is the third word with its parentheses removed, so "(x)" gives "x".
  if (words.size() > 2) {
    for (char c : words[2]) {
      if (c != '(' && c != ')') info.releaseDate += c;
    }
  }
  return true;
}
