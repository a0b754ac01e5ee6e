// The product-configuration object: every answer that differs between the
// products built on this setup (names, folders, executables, identifiers, web
// addresses, colours). Other code never keeps product constants of its own;
// it asks the object returned by GetProductConfig().
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/text_id.h"

// One entry of the uninstall survey.
struct UninstallReason {
  // Bits of `flags`.
  static constexpr int kHasTextBox = 1;   // a free-text box for the user's words
  static constexpr int kShowsDetail = 2;  // a detail text below the reason
  static constexpr int kShowsOffer = 4;   // an offer button that opens `url`

  int flags = 0;
  TextId reasonText = TextId::kReasonOther;
  std::optional<TextId> detailText;  // none: no detail text
  TextId buttonText = TextId::kBuyNow;
  std::string url;
};

// Another product of the maker, shown on the uninstall pages.
struct RelatedProduct {
  std::wstring name;
  TextId descriptionText = TextId::kFirstRelatedProduct;
  int bitmapId = 0;  // a bitmap resource (resources/resource_ids.h)
};

// Colours are COLORREF values (0x00BBGGRR).

// One colour for each look of a control.
struct StateColors {
  uint32_t normal = 0;
  uint32_t hover = 0;
  uint32_t pressed = 0;
  uint32_t disabled = 0;
  bool operator==(const StateColors& other) const {
    return normal == other.normal && hover == other.hover && pressed == other.pressed &&
           disabled == other.disabled;
  }
  bool operator!=(const StateColors& other) const { return !(*this == other); }
};

// The install button: its text, its outer fill and the inner fill inside a
// 2-pixel border, each per look. An inner fill of 0 is no fill.
struct InstallButtonColors {
  StateColors text;
  StateColors outerFill;
  StateColors innerFill;
  bool operator==(const InstallButtonColors& other) const {
    return text == other.text && outerFill == other.outerFill && innerFill == other.innerFill;
  }
  bool operator!=(const InstallButtonColors& other) const { return !(*this == other); }
};

// The texts of the setup window.
struct TextColors {
  uint32_t accent = 0;          // countdown states, links, download speed and percentage
  uint32_t versionLabel = 0;    // the release text under the title
  uint32_t countdown = 0;       // the countdown line and the check boxes' labels
  uint32_t failureMessage = 0;  // the failure page's text
  bool operator==(const TextColors& other) const {
    return accent == other.accent && versionLabel == other.versionLabel &&
           countdown == other.countdown && failureMessage == other.failureMessage;
  }
  bool operator!=(const TextColors& other) const { return !(*this == other); }
};

// Values of GetEditionMode; any other value means the 32-bit edition.
constexpr int kEditionMode64 = 16;        // always the 64-bit edition
constexpr int kEditionModeMatching = 17;  // the edition that matches Windows

// Texts are narrow (ANSI) and returned by value.
class IProductConfig {
 public:
  virtual ~IProductConfig() = default;

  virtual std::string GetBrandName() const = 0;
  virtual std::string GetProductName() const = 0;
  virtual std::string GetProductTitle() const = 0;
  virtual std::string GetInstallFolderName() const = 0;
  virtual std::string GetDataFolderName() const = 0;
  virtual std::string GetProductId32() const = 0;
  virtual std::string GetProductId64() const = 0;
  virtual std::string GetUninstallKeyName() const = 0;
  virtual std::string GetMainExeName32() const = 0;
  virtual std::string GetMainExeName64() const = 0;
  virtual int GetEditionMode() const = 0;
  virtual int GetSupportedSystems() const = 0;
  virtual std::string GetProcessNames() const = 0;
  virtual std::string GetLockedFileNames() const = 0;
  virtual std::string GetAppCode() const = 0;
  virtual std::string GetWebDomain() const = 0;
  virtual std::string GetStatsPostUrl() const = 0;
  virtual std::string GetDownloadSiteName() const = 0;
  virtual std::string GetPrivacyUrl() const = 0;
  virtual std::string GetTermsUrl() const = 0;
  virtual std::string GetHomepageUrl() const = 0;
  virtual std::string GetPublisherName() const = 0;
  virtual std::string GetLegacyProductName() const = 0;
  virtual std::string GetThankYouUrl32() const = 0;
  virtual std::string GetThankYouUrl64() const = 0;
  virtual std::string GetLegacyThankYouUrl32() const = 0;
  virtual std::string GetLegacyThankYouUrl64() const = 0;
  virtual std::string GetThankYouUrlPlain32() const = 0;
  virtual std::string GetThankYouUrlPlain64() const = 0;
  virtual std::string GetThankYouUrlSilent32() const = 0;
  virtual std::string GetThankYouUrlSilent64() const = 0;
  virtual std::string GetLegacyThankYouUrlPlain32() const = 0;
  virtual std::string GetLegacyThankYouUrlPlain64() const = 0;
  virtual std::string GetUninstallFinishUrl() const = 0;
  virtual bool UseSurveyUninstall() const = 0;
  virtual std::vector<UninstallReason> GetUninstallReasons() const = 0;
  virtual std::vector<RelatedProduct> GetRelatedProducts() const = 0;
  virtual InstallButtonColors GetInstallButtonColors() const = 0;
  virtual TextColors GetTextColors() const = 0;
};

// Defaults shared by the products: no uninstall-entry override, no legacy
// product, no uninstall survey, the standard colours. The remaining
// operations are left to each product.
class ProductConfigBase : public IProductConfig {
 public:
  std::string GetUninstallKeyName() const override;
  std::string GetLegacyProductName() const override;
  std::string GetLegacyThankYouUrl32() const override;
  std::string GetLegacyThankYouUrl64() const override;
  std::string GetLegacyThankYouUrlPlain32() const override;
  std::string GetLegacyThankYouUrlPlain64() const override;
  std::string GetUninstallFinishUrl() const override;
  bool UseSurveyUninstall() const override;
  std::vector<UninstallReason> GetUninstallReasons() const override;
  InstallButtonColors GetInstallButtonColors() const override;
  TextColors GetTextColors() const override;
};

// The process-wide configuration: this product's object, created on the first
// call (thread-safe) and then the same object for the life of the process.
std::shared_ptr<const IProductConfig> GetProductConfig();
