#include "install/uninstall_lookup.h"

#include "install/uninstall_key.h"
#include "system/install_log.h"
#include "system/text_convert.h"

std::wstring GetOldVersionInstallPath(const std::string& keyName) {
  // Read wide: the entry's paths are written wide, and a folder outside the
  // ANSI code page would read back as a different, missing one.
  std::wstring folder;
  if (!ReadInstallLocationWide(keyName, folder)) {
    WriteLog("Don't find install path for old version.\n");
    return std::wstring();
  }
  WriteLog("Find install path: (%s)\n", WideToAnsi(folder).c_str());
  return folder;
}

bool HasUninstallEntry(const std::string& name) {
  if (name.empty()) return false;
  std::string folder;
  return ReadInstallLocation(name, folder) || ReadInstallLocation(name + "(x64)", folder) ||
         ReadInstallLocation(name + " (x64)", folder);
}
