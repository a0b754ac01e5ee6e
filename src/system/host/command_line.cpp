/*
 * Splits a command line in one pass. Blanks end an argument only outside quotes, and each quote
 * toggles grouping. A run of backslashes is counted first, then settled by whether a quote follows
 * it.
 */
#include "system/host/command_line.h"

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::wstring> arguments;
  const size_t size = commandLine.size();
  size_t i = 0;
  // Each round skips blanks and builds one argument; the loop ends when only blanks remain.
  for (;;) {
    while (i < size && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    if (i >= size) break;
    std::wstring argument;
    bool quoted = false;
    while (i < size) {
      const wchar_t c = commandLine[i];
      if (!quoted && (c == L' ' || c == L'\t')) break;
      if (c == L'\\') {
        size_t slashes = 0;
        while (i < size && commandLine[i] == L'\\') {
          ++slashes;
          ++i;
        }
        if (i < size && commandLine[i] == L'"') {
          // Three backslashes before a quote give one backslash and a literal quote; two give one
          // backslash, and the quote then toggles grouping.
          argument.append(slashes / 2, L'\\');
          if (slashes % 2 == 1) {
            argument.push_back(L'"');
            ++i;
          }
          // An even count leaves the quote to the next round, which groups.
        } else {
          // With no quote after them, backslashes are kept as they are, so C:\dir stays C:\dir.
          argument.append(slashes, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        // Inside quotes, "a""b" gives a"b, and grouping goes on.
        if (quoted && i + 1 < size && commandLine[i + 1] == L'"') {
          argument.push_back(L'"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(c);
      ++i;
    }
    // An argument made only of quotes, such as "", is pushed empty.
    arguments.push_back(argument);
  }
  return arguments;
}
