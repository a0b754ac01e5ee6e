/*
 * Reads install locations from uninstall entries: the old version's folder as a wide path, logged
 * either way, and whether an entry exists under a name.
 */
#include "setup/uninstall_lookup.h"

#include "app/install_log.h"
#include "setup/uninstall_key.h"
#include "system/text_convert.h"

std::wstring GetOldVersionInstallPath(const std::string& keyName) {
  std::string folder;
  if (!ReadInstallLocation(keyName, folder)) {
    WriteLog("Don't find install path for old version.\n");
    return std::wstring();
  }
  WriteLog("Find install path: (%s)\n", folder.c_str());
  return AnsiToWide(folder);
}

bool HasUninstallEntry(const std::string& name) {
  if (name.empty()) return false;
  std::string folder;
  // Tries the name as given, then with "(x64)" and with " (x64)" appended, and stops at the first
  // that is found.
  return ReadInstallLocation(name, folder) || ReadInstallLocation(name + "(x64)", folder) ||
         ReadInstallLocation(name + " (x64)", folder);
}
