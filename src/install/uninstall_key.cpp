/*
 * Each function makes its own CMyRegKey and reaches the uninstall key under HKEY_LOCAL_MACHINE
 * through UninstallKeyPath, then does one read or write. The writes and the number read use
 * Create, so a missing key is made. The two "InstallLocation" reads use Open instead, so they fail
 * on a missing key. The cfg_flag helpers are built on the number read and write and log each
 * access.
 */
#include "install/uninstall_key.h"

#include "install/registration_names.h"
#include "system/install_log.h"
#include "system/reg_key.h"

bool WriteUninstallString(const std::string& keyName, const std::string& valueName,
                          const std::string& text) {
  CMyRegKey key;
  // The && short-circuits: the value is written only after Create succeeded, and a failure of
  // either call returns false.
  return key.Create(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) &&
         key.WriteString(valueName, text);
}

bool WriteUninstallWideString(const std::string& keyName, const std::string& valueName,
                              const std::wstring& text) {
  CMyRegKey key;
  return key.Create(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) &&
         key.WriteWideString(valueName, text);
}

bool WriteUninstallNumber(const std::string& keyName, const std::string& valueName,
                          uint32_t number) {
  CMyRegKey key;
  return key.Create(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) &&
         key.WriteNumber(valueName, number);
}

bool ReadUninstallNumber(const std::string& keyName, const std::string& valueName,
                         uint32_t& number) {
  CMyRegKey key;
  return key.Create(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) &&
         key.ReadNumber(valueName, number);
}

bool ReadInstallLocation(const std::string& keyName, std::string& folder) {
  CMyRegKey key;
  std::string text;
  // A missing key, a failed or too-long read, and an empty value all give false, so callers never
  // receive an empty folder.
  if (!key.Open(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) ||
      !key.ReadString("InstallLocation", text, kInstallLocationBufferBytes) || text.empty()) {
    return false;
  }
  // `folder` is assigned only on success; on any failure it keeps what the caller passed in.
  folder = text;
  return true;
}

bool ReadInstallLocationWide(const std::string& keyName, std::wstring& folder) {
  CMyRegKey key;
  std::wstring text;
  // The same limit as the narrow read, counted in UTF-16 units.
  if (!key.Open(RegRoot::kLocalMachine, UninstallKeyPath(keyName)) ||
      !key.ReadWideString("InstallLocation", text, kInstallLocationBufferBytes) || text.empty()) {
    return false;
  }
  folder = text;
  return true;
}

bool DeleteUninstallKey(const std::string& keyName) {
  // DeleteKey's result is not looked at, so a key that never existed still returns true.
  CMyRegKey::DeleteKey(RegRoot::kLocalMachine, UninstallKeyPath(keyName));
  return true;
}

int ReadSetupCfgFlag(const std::string& keyName) {
  uint32_t flags = 0;
  // Any failed read gives 0 here, whatever ReadUninstallNumber left in `flags`. With flags 3, both
  // kCfgFlagDesktopShortcut (1) and kCfgFlagJoinPlan (2) read as set.
  if (!ReadUninstallNumber(keyName, kCfgFlagValueName, flags)) flags = 0;
  WriteLog("Read Setup Cfg Flag : %d, root(%s), key(%s).\n", static_cast<int>(flags),
           keyName.c_str(), kCfgFlagValueName);
  return static_cast<int>(flags);
}

void WriteSetupCfgFlag(const std::string& keyName, int flags) {
  // The write's result is not checked, and the log line is written either way. A negative int is
  // stored through the uint32_t cast, for example -1 as 0xFFFFFFFF.
  WriteUninstallNumber(keyName, kCfgFlagValueName, static_cast<uint32_t>(flags));
  WriteLog("Write Setup Cfg Flag : %d, root(%s), key(%s).\n", flags, keyName.c_str(),
           kCfgFlagValueName);
}
