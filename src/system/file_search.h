// Names of the files in one folder that match a wildcard pattern, as
// FindFirstFileW finds them ("*" any run, "?" one character, no regard to
// case). The host matches the folder's entries with fnmatch the same way.
#pragma once
#include <string>
#include <vector>

// `folder` (with or without a trailing separator) and `pattern` (e.g.
// L"*.exe"); the names, without their folder, in the order found. True with
// no names when nothing matches; false when the search cannot start (the
// folder is missing or unreadable).
bool FindMatchingFiles(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& names);

