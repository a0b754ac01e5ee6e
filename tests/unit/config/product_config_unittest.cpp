/*
 * Tests ProductConfigBase defaults through TestProductConfig and the Orvane configuration: web
 * addresses built from the site settings, a publisher name taken from the domain, the process
 * list, uninstall reasons, related products and colours. It also checks that GetProductConfig
 * hands every thread the same object. Tables of TextAnswer member pointers let one loop check many
 * string answers and name any that fail.
 */
#include "config/product_config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/orvane_product_config.h"
#include "resources/resource_ids.h"
#include "system/site_settings.h"
#include "unit/config/test_product_config.h"

namespace {

using TextAnswer = std::string (IProductConfig::*)() const;

// Nothing is trimmed or dropped: "a,,b" gives "a", "" and "b", and empty text gives one empty
// part. On the last part comma is npos, so substr takes the rest of the string.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// The size check comes first because text.size() - tail.size() would wrap around for a shorter
// text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ProductConfigBaseTest, DefaultsOfTheBase) {
  const TestProductConfig config;
  // The base gives an empty string for the legacy, uninstall-key and uninstall-finish answers.
  const std::pair<const char*, TextAnswer> emptyAnswers[] = {
      {"GetUninstallKeyName", &IProductConfig::GetUninstallKeyName},
      {"GetLegacyProductName", &IProductConfig::GetLegacyProductName},
      {"GetLegacyThankYouUrl32", &IProductConfig::GetLegacyThankYouUrl32},
      {"GetLegacyThankYouUrl64", &IProductConfig::GetLegacyThankYouUrl64},
      {"GetLegacyThankYouUrlPlain32", &IProductConfig::GetLegacyThankYouUrlPlain32},
      {"GetLegacyThankYouUrlPlain64", &IProductConfig::GetLegacyThankYouUrlPlain64},
      {"GetUninstallFinishUrl", &IProductConfig::GetUninstallFinishUrl},
  };
  for (const auto& [name, answer] : emptyAnswers) {
    EXPECT_EQ((config.*answer)(), "") << name;
  }
  EXPECT_FALSE(config.UseSurveyUninstall());
  EXPECT_TRUE(config.GetUninstallReasons().empty());

  const InstallButtonColors buttons = {
      {0x048FF1, 0xFFFFFF, 0xFFFFFF, 0xD7D7D7},  // text
      {0x048FF1, 0x048FF1, 0x048FF1, 0x048FF1},  // outer fill
      {0xC7EDFF, 0x048FF1, 0x048FF1, 0xD700D7},  // inner fill
  };
  EXPECT_TRUE(config.GetInstallButtonColors() == buttons);
  const TextColors texts = {0xE58C19, 0xBFBFBF, 0x373737, 0x373737};
  EXPECT_TRUE(config.GetTextColors() == texts);
}

TEST(OrvaneProductConfigTest, WebAddressesUseTheSiteSettings) {
  const OrvaneProductConfig config;
  // Every address is a base from the site settings plus a fixed path. The 32- and 64-bit answers
  // are equal, and the plain and silent thank-you pages drop "downloadmode=1&".
  const std::string web = site::kWebBaseUrl;
  const std::string thanks =
      "/thanks-for-installing-orvane-downloader?soft=orvane_client&ad=orvane_client_thankyou&";
  struct Case {
    const char* name;
    TextAnswer answer;
    std::string expected;
  };
  const Case cases[] = {
      {"GetStatsPostUrl", &IProductConfig::GetStatsPostUrl,
       std::string(site::kStatsBaseUrl) + "/api/common_json_post/"},
      {"GetPrivacyUrl", &IProductConfig::GetPrivacyUrl, web + "/privacy-policy?s=downloader&v="},
      {"GetTermsUrl", &IProductConfig::GetTermsUrl, web + "/terms-of-use?s=downloader&v="},
      {"GetHomepageUrl", &IProductConfig::GetHomepageUrl,
       web + "/orvane-downloader?soft=downloader_client&ad=downloader_client&v="},
      {"GetThankYouUrl32", &IProductConfig::GetThankYouUrl32, web + thanks + "downloadmode=1&v="},
      {"GetThankYouUrl64", &IProductConfig::GetThankYouUrl64, web + thanks + "downloadmode=1&v="},
      {"GetThankYouUrlPlain32", &IProductConfig::GetThankYouUrlPlain32, web + thanks + "v="},
      {"GetThankYouUrlPlain64", &IProductConfig::GetThankYouUrlPlain64, web + thanks + "v="},
      {"GetThankYouUrlSilent32", &IProductConfig::GetThankYouUrlSilent32, web + thanks + "v="},
      {"GetThankYouUrlSilent64", &IProductConfig::GetThankYouUrlSilent64, web + thanks + "v="},
      {"GetWebDomain", &IProductConfig::GetWebDomain, site::kWebDomain},
      {"GetDownloadSiteName", &IProductConfig::GetDownloadSiteName, site::kDownloadSiteName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((config.*c.answer)(), c.expected) << c.name;
  }
  // The product has no legacy predecessor.
  EXPECT_EQ(config.GetLegacyThankYouUrl32(), "");
  EXPECT_EQ(config.GetLegacyProductName(), "");
}

// The publisher is the web domain with a capital first letter.
TEST(OrvaneProductConfigTest, PublisherNameCapitalisesTheWebDomain) {
  // Only the domain is overridden, so the publisher name is derived from whatever the domain
  // returns.
  class DomainConfig : public OrvaneProductConfig {
   public:
    explicit DomainConfig(std::string domain) : domain_(std::move(domain)) {}
    std::string GetWebDomain() const override { return domain_; }

   private:
    std::string domain_;
  };
  // Only the first character changes: one already upper case or a digit stays, and an empty domain
  // gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"orvane-downloader.example", "Orvane-downloader.example"},
      {"Already.example", "Already.example"},
      {"9lives.example", "9lives.example"},
      {"z", "Z"},
      {"", ""},
  };
  for (const auto& [domain, publisher] : cases) {
    EXPECT_EQ(DomainConfig(domain).GetPublisherName(), publisher) << domain;
  }

  const std::string configured = site::kWebDomain;
  // ASSERT guards configured[0] and name[0] below.
  ASSERT_FALSE(configured.empty());
  const std::string name = OrvaneProductConfig().GetPublisherName();
  EXPECT_EQ(name.substr(1), configured.substr(1));
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  EXPECT_EQ(name[0], std::toupper(static_cast<unsigned char>(configured[0])));
}

TEST(OrvaneProductConfigTest, ProcessListNamesElevenExecutables) {
  const OrvaneProductConfig config;
  const std::vector<std::string> names = SplitAtCommas(config.GetProcessNames());
  EXPECT_EQ(names.size(), 11u);
  for (const std::string& name : names) {
    // The list is split without trimming: a blank would make a name that
    // matches no running process.
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.front(), ' ') << name;
    EXPECT_NE(name.back(), ' ') << name;
    EXPECT_TRUE(EndsWith(name, ".exe")) << name;
  }
  const std::set<std::string> unique(names.begin(), names.end());
  // Equal sizes mean no executable is listed twice.
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_EQ(unique.count(config.GetMainExeName32()), 1u);
  EXPECT_EQ(unique.count(config.GetMainExeName64()), 1u);
}

TEST(OrvaneProductConfigTest, UninstallReasonsAndRelatedProducts) {
  const OrvaneProductConfig config;
  const std::vector<UninstallReason> reasons = config.GetUninstallReasons();
  // All seven reasons share one address and button, and each names a different reason text.
  ASSERT_EQ(reasons.size(), 7u);
  std::set<int> reasonTexts;
  for (const UninstallReason& reason : reasons) {
    EXPECT_EQ(reason.url, site::kMakerHomepage);
    EXPECT_EQ(reason.buttonText, TextId::kBuyNow);
    // A detail text is named exactly when the reason shows one.
    EXPECT_EQ(reason.detailText.has_value(), (reason.flags & UninstallReason::kShowsDetail) != 0)
        << "reason " << TextNumber(reason.reasonText);
    reasonTexts.insert(TextNumber(reason.reasonText));
  }
  EXPECT_EQ(reasonTexts.size(), reasons.size());

  const std::vector<RelatedProduct> products = config.GetRelatedProducts();
  ASSERT_EQ(products.size(), 3u);
  std::set<std::wstring> names;
  std::set<int> descriptions;
  for (const RelatedProduct& product : products) {
    EXPECT_FALSE(product.name.empty());
    EXPECT_EQ(product.bitmapId, IDB_PRODUCT_PICTURE);
    names.insert(product.name);
    descriptions.insert(TextNumber(product.descriptionText));
  }
  EXPECT_EQ(names.size(), 3u);
  // The three products describe themselves with texts 83, 84 and 85, one each.
  EXPECT_EQ(descriptions, (std::set<int>{83, 84, 85}));
}

TEST(OrvaneProductConfigTest, ColoursDifferFromTheBaseOnlyInTheFirstOuterFill) {
  const OrvaneProductConfig config;
  const TestProductConfig base;
  const InstallButtonColors product = config.GetInstallButtonColors();
  InstallButtonColors expected = base.GetInstallButtonColors();
  // This first proves the base value differs, so the equality below really checks the override.
  EXPECT_NE(expected.outerFill.normal, 0xC7EDFFu);
  expected.outerFill.normal = 0xC7EDFF;
  EXPECT_TRUE(product == expected);
  EXPECT_TRUE(config.GetTextColors() == base.GetTextColors());
}

TEST(ProductConfigSingletonTest, OneObjectForTheWholeProcess) {
  // Several threads race for the first call; all must get the same object.
  std::vector<const IProductConfig*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = GetProductConfig().get(); });
  }
  for (std::thread& thread : threads) thread.join();

  // The shared_ptr itself is one instance as well; a second call returns an equal pointer.
  const std::shared_ptr<const IProductConfig> config = GetProductConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_NE(dynamic_cast<const OrvaneProductConfig*>(config.get()), nullptr);
  for (const IProductConfig* object : seen) EXPECT_EQ(object, config.get());
  EXPECT_EQ(GetProductConfig(), config);
  EXPECT_EQ(config->GetProductName(), "Orvane Downloader");
}

}  // namespace
