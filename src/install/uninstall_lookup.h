// Reading earlier installations back from the uninstall keys.
#pragma once
#include <string>

// The "InstallLocation" of the uninstall key `keyName` (UninstallKeyName), or
// the empty text. Logs "Find install path: (%s)\n" or
// "Don't find install path for old version.\n".
std::wstring GetOldVersionInstallPath(const std::string& keyName);

// Whether an uninstall entry of `name` exists: "InstallLocation" readable
// under `name`, `name` + "(x64)" or `name` + " (x64)". False at once for an
// empty name.
bool HasUninstallEntry(const std::string& name);
