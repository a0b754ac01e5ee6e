// Values of one uninstall key (HKEY_LOCAL_MACHINE, kUninstallKeyParent +
// key name), each read or written through its own open and close of the key,
// and the remembered set-up choices ("cfg_flag").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Bits of "cfg_flag".
constexpr int kCfgFlagDesktopShortcut = 1;
constexpr int kCfgFlagJoinPlan = 2;
constexpr char kCfgFlagValueName[] = "cfg_flag";

// "InstallLocation" is read into a buffer of this many bytes, its NUL
// included: a text of more than 199 bytes cannot be read.
constexpr size_t kInstallLocationBufferBytes = 200;

// Write a REG_SZ or REG_DWORD value, creating the key when missing.
bool WriteUninstallString(const std::string& keyName, const std::string& valueName,
                          const std::string& text);
// The same through the wide call, for paths.
bool WriteUninstallWideString(const std::string& keyName, const std::string& valueName,
                              const std::wstring& text);
bool WriteUninstallNumber(const std::string& keyName, const std::string& valueName,
                          uint32_t number);
// Reads a REG_DWORD value. The key is opened with creation, so reading leaves
// an empty key behind when none existed.
bool ReadUninstallNumber(const std::string& keyName, const std::string& valueName,
                         uint32_t& number);
// Reads "InstallLocation" from an existing key: true when a non-empty text of
// at most 199 bytes was read.
bool ReadInstallLocation(const std::string& keyName, std::string& folder);
// The same through the wide call: a non-empty text of at most 199 UTF-16
// units, so a folder outside the ANSI code page reads back as it is.
bool ReadInstallLocationWide(const std::string& keyName, std::wstring& folder);
// RegDeleteKeyA; always reported as done.
bool DeleteUninstallKey(const std::string& keyName);

// "cfg_flag" of the key (0 when missing); logs
// "Read Setup Cfg Flag : %d, root(%s), key(%s).\n".
int ReadSetupCfgFlag(const std::string& keyName);
// Writes "cfg_flag" and logs "Write Setup Cfg Flag : %d, root(%s), key(%s).\n".
void WriteSetupCfgFlag(const std::string& keyName, int flags);
