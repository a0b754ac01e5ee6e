// A product configuration for tests: the base class's defaults plus answers
// that each test sets through public fields.
#pragma once
#include <string>
#include <vector>

#include "config/product_config.h"

// Each field starts with a default the tests rely on: mode 0 gives the 32-bit edition, and 255
// systems keep the whole mask. A test changes a field before calling an answer function.
class TestProductConfig : public ProductConfigBase {
 public:
  std::string brand = "Brand";
  std::string dataFolder = "Data Folder";
  std::string productId32 = "id32";
  std::string productId64 = "id64";
  int editionMode = 0;
  int supportedSystems = 255;
  std::string thankYou32 = "thanks32";
  std::string thankYou64 = "thanks64";

  std::string GetBrandName() const override { return brand; }
  // The product name and exe names are fixed, so only the fields above vary between cases.
  std::string GetProductName() const override { return "Test Product"; }
  std::string GetProductTitle() const override { return "Test Product"; }
  std::string GetInstallFolderName() const override { return "Test Product"; }
  std::string GetDataFolderName() const override { return dataFolder; }
  std::string GetProductId32() const override { return productId32; }
  std::string GetProductId64() const override { return productId64; }
  std::string GetMainExeName32() const override { return "test.exe"; }
  std::string GetMainExeName64() const override { return "test64.exe"; }
  int GetEditionMode() const override { return editionMode; }
  int GetSupportedSystems() const override { return supportedSystems; }
  // The process list names only test.exe, not test64.exe.
  std::string GetProcessNames() const override { return "test.exe"; }
  std::string GetLockedFileNames() const override { return std::string(); }
  std::string GetAppCode() const override { return "test_product"; }
  std::string GetWebDomain() const override { return "test.example"; }
  std::string GetStatsPostUrl() const override { return "https://stats.test.example/"; }
  std::string GetDownloadSiteName() const override { return "test.example"; }
  std::string GetPrivacyUrl() const override { return "https://test.example/privacy"; }
  std::string GetTermsUrl() const override { return "https://test.example/terms"; }
  std::string GetHomepageUrl() const override { return "https://test.example/"; }
  std::string GetPublisherName() const override { return "Test.example"; }
  std::string GetThankYouUrl32() const override { return thankYou32; }
  std::string GetThankYouUrl64() const override { return thankYou64; }
  std::string GetThankYouUrlPlain32() const override { return "plain32"; }
  std::string GetThankYouUrlPlain64() const override { return "plain64"; }
  std::string GetThankYouUrlSilent32() const override { return "silent32"; }
  std::string GetThankYouUrlSilent64() const override { return "silent64"; }
  // No related products, so code that walks them sees an empty list.
  std::vector<RelatedProduct> GetRelatedProducts() const override { return {}; }
};

// The test configuration with a legacy product and its thank-you pages.
class LegacyTestProductConfig : public TestProductConfig {
 public:
  // Only the legacy name and the two main legacy addresses are given; the plain legacy addresses
  // keep the base's empty answers.
  std::string GetLegacyProductName() const override { return "Old Product"; }
  std::string GetLegacyThankYouUrl32() const override { return "legacy32"; }
  std::string GetLegacyThankYouUrl64() const override { return "legacy64"; }
};
