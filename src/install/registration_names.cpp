/*
 * Builds the names the product registers under from the product configuration. Shortcut names gain
 * " (x64)" only for a 64-bit install of the matching edition kind. The uninstall key takes the
 * configured fixed name when there is one, and otherwise the product name treated as a shortcut
 * name.
 */
#include "install/registration_names.h"

#include "config/product_answers.h"

namespace {
constexpr char kX64Suffix[] = " (x64)";
}  // namespace

std::string GetShortcutName(const IProductConfig& config, bool is64Edition,
                            const std::string& name) {
  // Only a setup that may install either edition keeps them apart by name.
  if (EditionKind(config) == kEditionKindMatching && is64Edition) return name + kX64Suffix;
  return name;
}

std::string GetShortcutName(const std::string& name) {
  return GetShortcutName(*GetProductConfig(), Is64BitEdition(), name);
}

std::string UninstallKeyName(const IProductConfig& config, bool is64Edition) {
  const std::string fixedName = config.GetUninstallKeyName();
  if (!fixedName.empty()) return is64Edition ? fixedName + kX64Suffix : fixedName;
  return GetShortcutName(config, is64Edition, config.GetProductName());
}

std::string UninstallKeyName() { return UninstallKeyName(*GetProductConfig(), Is64BitEdition()); }

// No separator is added, because kUninstallKeyParent already ends in a backslash.
std::string UninstallKeyPath(const std::string& keyName) { return kUninstallKeyParent + keyName; }
