#include "install/archive_entry_name.h"

#include "system/folders.h"

namespace {

// Windows drops trailing dots and blanks from a name, so "..", ". ." and
// "..." all risk meaning the parent or the folder itself.
bool IsDotsOnly(const std::wstring& part) {
  return part.find_first_not_of(L". ") == std::wstring::npos;
}

// Windows opens a device rather than a file for a name whose part before
// the first dot, blanks trimmed, is a device name, whatever follows the dot
// and in any case.
bool IsDeviceName(const std::wstring& part) {
  std::wstring stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  static const wchar_t* const kDevices[] = {
#include "install/windows_device_names.inc"
  };
  for (const wchar_t* device : kDevices) {
    if (stem == device) return true;
  }
  return false;
}

}  // namespace

bool SplitArchiveEntryName(const std::wstring& name, std::vector<std::wstring>& parts) {
  parts.clear();
  if (name.empty() || IsPathSeparator(name[0]) || name.find(L':') != std::wstring::npos)
    return false;
  std::wstring part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsPathSeparator(name[i])) {
      part.push_back(name[i]);
      continue;
    }
    // Empty names between doubled separators or after a trailing one add
    // nothing to the path.
    if (part.empty()) continue;
    if (IsDotsOnly(part) || IsDeviceName(part)) {
      parts.clear();
      return false;
    }
    parts.push_back(part);
    part.clear();
  }
  return !parts.empty();
}
