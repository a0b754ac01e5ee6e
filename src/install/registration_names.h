// Names under which the product is registered: the uninstall key and the
// shortcut names, which tell the two editions apart where the product
// configuration asks for separate 64-bit entries.
#pragma once
#include <string>

#include "config/product_config.h"

// Parent of every uninstall key, under HKEY_LOCAL_MACHINE.
constexpr char kUninstallKeyParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// `name` with " (x64)" appended when the edition kind is "matching" and the
// 64-bit edition is installed; otherwise `name` unchanged.
std::string GetShortcutName(const IProductConfig& config, bool is64Edition,
                            const std::string& name);
std::string GetShortcutName(const std::string& name);  // GetProductConfig(), Is64BitEdition()

// The uninstall entry's name: the configuration's fixed key name with
// " (x64)" for every 64-bit installation when it names one, else
// GetShortcutName of the product's name.
std::string UninstallKeyName(const IProductConfig& config, bool is64Edition);
std::string UninstallKeyName();

// kUninstallKeyParent followed by `keyName`.
std::string UninstallKeyPath(const std::string& keyName);
