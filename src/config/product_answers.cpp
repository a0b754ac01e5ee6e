/*
 * Turns the configuration's raw answers into the values the setup acts on: the data folder name,
 * the edition choice, the systems mask, the statistics identifier and the thank-you page. Only
 * Is64BitEdition() queries Windows, and only when the mode is 17; the other rules read the
 * configuration alone.
 */
#include "config/product_answers.h"

#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

constexpr int kAllSystemsMask = 255;
constexpr int kSystemBitsMask = 0x7F;

}  // namespace

std::wstring GetProductFolderName(const IProductConfig& config) {
  const std::string brand = config.GetBrandName();
  const std::string data = config.GetDataFolderName();
  // "Orvane" and "Orvane Downloader" give "Orvane\Orvane Downloader"; an empty brand gives the
  // data folder with no leading separator.
  return AnsiToWide(brand.empty() ? data : brand + "\\" + data);
}

std::wstring GetProductFolderName() { return GetProductFolderName(*GetProductConfig()); }

bool Is64BitEditionFor(int editionMode, bool isX64) {
  // Mode 1 gives false whatever isX64 says.
  return editionMode == kEditionMode64 || (editionMode == kEditionModeMatching && isX64);
}

bool Is64BitEdition(const IProductConfig& config, bool isX64) {
  return Is64BitEditionFor(config.GetEditionMode(), isX64);
}

bool Is64BitEdition() {
  const auto config = GetProductConfig();
  // Only mode 17 depends on the system; the others need no system query.
  return Is64BitEdition(*config, config->GetEditionMode() == kEditionModeMatching && IsX64System());
}

int EditionKind(const IProductConfig& config) {
  // Mode 1 falls to the default and gives kEditionKind32.
  switch (config.GetEditionMode()) {
    case kEditionModeMatching:
      return kEditionKindMatching;
    case kEditionMode64:
      return kEditionKind64;
    default:
      return kEditionKind32;
  }
}

int EditionKind() { return EditionKind(*GetProductConfig()); }

int GetSupportedSystemsMask(const IProductConfig& config) {
  const int systems = config.GetSupportedSystems();
  // 255 passes whole; 0x83 becomes 0x03 and 128 becomes 0.
  return systems == kAllSystemsMask ? kAllSystemsMask : (systems & kSystemBitsMask);
}

int GetSupportedSystemsMask() { return GetSupportedSystemsMask(*GetProductConfig()); }

std::string GetProductId(const IProductConfig& config, bool is64) {
  return is64 ? config.GetProductId64() : config.GetProductId32();
}

std::string GetProductId(bool is64) { return GetProductId(*GetProductConfig(), is64); }

std::string GetThankYouUrl(const IProductConfig& config, bool is64, bool legacyFound) {
  // OrvaneProductConfig keeps the base's empty legacy answers, so for it legacyFound yields an
  // empty address.
  if (legacyFound) return is64 ? config.GetLegacyThankYouUrl64() : config.GetLegacyThankYouUrl32();
  return is64 ? config.GetThankYouUrl64() : config.GetThankYouUrl32();
}

std::string GetThankYouUrl(bool is64, bool legacyFound) {
  return GetThankYouUrl(*GetProductConfig(), is64, legacyFound);
}

std::wstring GetProductNameWide() { return AnsiToWide(GetProductConfig()->GetProductName()); }
