// A folder's entry by name: the folder, one separator, the name. No length
// limit and no normalisation: the names come checked from the archive or
// from the folder's own listing.
#pragma once
#include <string>

#include "system/folders.h"

inline std::wstring ChildPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kPathSeparator + name;
}
