// FindFirstFileW / FindNextFileW over folder + pattern.
#include <windows.h>

#include <memory>

#include "system/file_search.h"

namespace {

struct FindCloser {
  void operator()(HANDLE find) const { FindClose(find); }
};

}  // namespace

bool FindMatchingFiles(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& names) {
  names.clear();
  std::wstring query = folder;
  if (!query.empty() && query.back() != L'\\' && query.back() != L'/') query += L'\\';
  query += pattern;
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW(query.c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) {
    // No match in a folder that exists is an empty answer, not a failure.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(first, &found));
  return true;
}
