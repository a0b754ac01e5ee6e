/*
 * Builds and writes the values of the product's uninstall registry key. MakeUninstallEntryInput
 * gathers the key name, paths and names from the configuration for the chosen edition.
 * BuildUninstallValues turns that input into an ordered list of tagged values. WriteUninstallEntry
 * sends each value to the narrow-text, wide-text, number or set-up-flag writer according to its
 * tag.
 */
#include "install/uninstall_entry.h"

#include "config/product_answers.h"
#include "install/install_date.h"
#include "install/registration_names.h"
#include "install/uninstall_key.h"
#include "system/folders.h"
#include "system/text_convert.h"

namespace {

constexpr char kDefaultVersion[] = "1.0.0.0";
constexpr uint32_t kEstimatedSize = 227016;
constexpr uint32_t kEstimatedSize2 = 229986;

// Each helper fills one kind of value and leaves the other flags false; WriteUninstallEntry relies
// on those flags to pick the writer.
UninstallValue Text(const char* name, const std::string& text) {
  UninstallValue value;
  value.name = name;
  value.text = text;
  return value;
}

UninstallValue WideText(const char* name, const std::wstring& text) {
  UninstallValue value;
  value.name = name;
  value.isWide = true;
  value.wideText = text;
  return value;
}

UninstallValue Number(const char* name, uint32_t number) {
  UninstallValue value;
  value.name = name;
  value.isNumber = true;
  value.number = number;
  return value;
}

}  // namespace

UninstallEntryInput MakeUninstallEntryInput(const IProductConfig& config, bool is64Edition,
                                            const std::wstring& programFolder,
                                            const std::string& version,
                                            const std::string& releaseDate, int cfgFlags) {
  UninstallEntryInput input;
  input.keyName = UninstallKeyName(config, is64Edition);
  input.programFolder = programFolder;
  // The ANSI name is converted so it can be joined with the wide program folder.
  input.mainExeName =
      AnsiToWide(is64Edition ? config.GetMainExeName64() : config.GetMainExeName32());
  input.version = version;
  // The product record's registry name is the product's full name.
  input.displayBaseName = GetShortcutName(config, is64Edition, config.GetProductName());
  input.releaseDate = releaseDate;
  input.publisher = config.GetPublisherName();
  input.cfgFlags = cfgFlags;
  return input;
}

std::vector<UninstallValue> BuildUninstallValues(const UninstallEntryInput& input) {
  // Paths go through the wide calls: the ANSI code page may not hold them.
  const std::wstring uninstaller = L"\"" + PathJoin(input.programFolder, L"uninstall.exe") + L"\"";
  // An empty version gives the default to both Version and DisplayVersion.
  const std::string version = input.version.empty() ? kDefaultVersion : input.version;
  return {
      WideText("DisplayIcon", PathJoin(input.programFolder, input.mainExeName)),
      Text("Version", version),
      Text("DisplayVersion", version),
      Text("DisplayName", input.displayBaseName + " (" + input.releaseDate + ")"),
      Number("EstimatedSize", kEstimatedSize),
      Text("HelpLink", input.webAddress),
      Text("InstallDate", InstallDateFromReleaseDate(input.releaseDate)),
      WideText("InstallLocation", input.programFolder),
      Number("NoModify", 1),
      Number("NoRepair", 1),
      Text("Publisher", input.publisher),
      WideText("QuietUninstallString", uninstaller + L" /SILENT"),
      Number("sEstimatedSize2", kEstimatedSize2),
      WideText("UninstallString", uninstaller),
      Text("URLInfoAbout", input.webAddress),
      Text("URLUpdateInfo", input.webAddress),
      Number(kCfgFlagValueName, static_cast<uint32_t>(input.cfgFlags)),
  };
}

void WriteUninstallEntry(const UninstallEntryInput& input) {
  for (const UninstallValue& value : BuildUninstallValues(input)) {
    // The set-up flag is matched by name before the isNumber test. Although it is built as a
    // Number, it therefore goes through WriteSetupCfgFlag rather than the plain number writer.
    if (value.name == kCfgFlagValueName) {
      WriteSetupCfgFlag(input.keyName, static_cast<int>(value.number));
    } else if (value.isNumber) {
      WriteUninstallNumber(input.keyName, value.name, value.number);
    } else if (value.isWide) {
      WriteUninstallWideString(input.keyName, value.name, value.wideText);
    } else {
      WriteUninstallString(input.keyName, value.name, value.text);
    }
  }
}
