/*
 * Lists every entry name of a folder by searching it for "*" with FindMatchingFiles, then drops
 * the "." and ".." entries.
 */
#include "system/file_search.h"

#include <algorithm>

bool ListFolderNames(const std::wstring& folder, std::vector<std::wstring>& names) {
  if (!FindMatchingFiles(folder, L"*", names)) return false;
  names.erase(
      std::remove_if(names.begin(), names.end(),
                     [](const std::wstring& name) { return name == L"." || name == L".."; }),
      names.end());
  return true;
}
