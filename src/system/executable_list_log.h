// The install log's line of a folder's executables: each name (OEM text)
// followed by "|"; "empty" when there are none and "get install file list not
// fail" when the folder cannot be searched. Written when the token checker
// is missing from the program folder.
#pragma once
#include <string>

void LogExecutablesIn(const std::wstring& folder);
