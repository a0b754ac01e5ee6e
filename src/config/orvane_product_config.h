// The answers of "Orvane Downloader". Its web addresses, domain and the
// maker's home page come from the site settings of the build.
#pragma once
#include "config/product_config.h"

// Its overrides return constants or values built from the build's site settings. The
// legacy-product, uninstall-key, survey-switch and text-colour answers stay those of
// ProductConfigBase.
class OrvaneProductConfig : public ProductConfigBase {
 public:
  std::string GetBrandName() const override;
  std::string GetProductName() const override;
  std::string GetProductTitle() const override;
  std::string GetInstallFolderName() const override;
  std::string GetDataFolderName() const override;
  std::string GetProductId32() const override;
  std::string GetProductId64() const override;
  std::string GetMainExeName32() const override;
  std::string GetMainExeName64() const override;
  // Answers 1, neither 16 nor 17, so the 32-bit edition is chosen on every system.
  int GetEditionMode() const override;
  int GetSupportedSystems() const override;
  std::string GetProcessNames() const override;
  std::string GetLockedFileNames() const override;
  std::string GetAppCode() const override;
  std::string GetWebDomain() const override;
  std::string GetStatsPostUrl() const override;
  std::string GetDownloadSiteName() const override;
  std::string GetPrivacyUrl() const override;
  std::string GetTermsUrl() const override;
  std::string GetHomepageUrl() const override;
  // Derived from GetWebDomain, not stored.
  std::string GetPublisherName() const override;
  std::string GetThankYouUrl32() const override;
  // Returns GetThankYouUrl32's answer.
  std::string GetThankYouUrl64() const override;
  std::string GetThankYouUrlPlain32() const override;
  std::string GetThankYouUrlPlain64() const override;
  std::string GetThankYouUrlSilent32() const override;
  std::string GetThankYouUrlSilent64() const override;
  // Replaces the base's empty list with seven reasons.
  std::vector<UninstallReason> GetUninstallReasons() const override;
  std::vector<RelatedProduct> GetRelatedProducts() const override;
  // Starts from the base colours and changes one field.
  InstallButtonColors GetInstallButtonColors() const override;
};
