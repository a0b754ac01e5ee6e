// The entry in Windows' list of installed programs: the uninstall key's
// values in the order of writing, and the remembered set-up choices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/product_config.h"

struct UninstallEntryInput {
  std::string keyName;  // UninstallKeyName
  std::wstring programFolder;
  std::wstring mainExeName;  // of the installed edition
  std::string version;       // empty: "1.0.0.0"
  // GetShortcutName of the product record's registry name.
  std::string displayBaseName;
  std::string releaseDate;  // release date text of the version resource
  std::string webAddress;   // the product record's; this setup leaves it empty
  std::string publisher;
  int cfgFlags = 0;  // kCfgFlag* bits
};

// The input for this product: key and display names, main executable and
// publisher from the configuration and the edition; no web address.
UninstallEntryInput MakeUninstallEntryInput(const IProductConfig& config, bool is64Edition,
                                            const std::wstring& programFolder,
                                            const std::string& version,
                                            const std::string& releaseDate, int cfgFlags);

struct UninstallValue {
  std::string name;
  bool isNumber = false;
  bool isWide = false;    // a path: REG_SZ from `wideText` through the wide call
  std::string text;       // REG_SZ (ANSI)
  std::wstring wideText;  // REG_SZ (UTF-16)
  uint32_t number = 0;    // REG_DWORD
};

// The values in the order of writing, "cfg_flag" last. The paths
// (DisplayIcon, InstallLocation, QuietUninstallString, UninstallString) are
// wide texts written with the wide registry call, so a program folder with
// characters outside the ANSI code page is named as it is; the other texts
// are narrow ANSI texts.
std::vector<UninstallValue> BuildUninstallValues(const UninstallEntryInput& input);

// Writes every value, each through its own open, write and close of the key
// (a value that cannot be written is skipped without report), "cfg_flag"
// with its log line last.
void WriteUninstallEntry(const UninstallEntryInput& input);
