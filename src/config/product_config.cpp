#include "config/product_config.h"

#include "config/orvane_product_config.h"

namespace {

// Normal, hover, pressed, disabled.
constexpr InstallButtonColors kBaseInstallButtonColors = {
    {0x048FF1, 0xFFFFFF, 0xFFFFFF, 0xD7D7D7},  // text
    {0x048FF1, 0x048FF1, 0x048FF1, 0x048FF1},  // outer fill
    {0xC7EDFF, 0x048FF1, 0x048FF1, 0xD700D7},  // inner fill
};

constexpr TextColors kBaseTextColors = {
    0xE58C19,  // accent
    0xBFBFBF,  // version label
    0x373737,  // countdown line
    0x373737,  // failure-page message
};

}  // namespace

std::string ProductConfigBase::GetUninstallKeyName() const { return std::string(); }
std::string ProductConfigBase::GetLegacyProductName() const { return std::string(); }
std::string ProductConfigBase::GetLegacyThankYouUrl32() const { return std::string(); }
std::string ProductConfigBase::GetLegacyThankYouUrl64() const { return std::string(); }
std::string ProductConfigBase::GetLegacyThankYouUrlPlain32() const { return std::string(); }
std::string ProductConfigBase::GetLegacyThankYouUrlPlain64() const { return std::string(); }
std::string ProductConfigBase::GetUninstallFinishUrl() const { return std::string(); }
bool ProductConfigBase::UseSurveyUninstall() const { return false; }

std::vector<UninstallReason> ProductConfigBase::GetUninstallReasons() const { return {}; }

InstallButtonColors ProductConfigBase::GetInstallButtonColors() const {
  return kBaseInstallButtonColors;
}

TextColors ProductConfigBase::GetTextColors() const { return kBaseTextColors; }

std::shared_ptr<const IProductConfig> GetProductConfig() {
  // A function-local static is initialised exactly once, even when several
  // threads make the first call together. The holder is never destroyed, so
  // detached workers still running while the process exits can ask it too.
  static const auto* const holder =
      new std::shared_ptr<const IProductConfig>(std::make_shared<const OrvaneProductConfig>());
  return *holder;
}
