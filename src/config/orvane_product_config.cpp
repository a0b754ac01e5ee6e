/*
 * Supplies the Orvane Downloader answers to the product-configuration interface: names,
 * identifiers, process list, web addresses, the uninstall survey, related products and one colour
 * change. Most addresses are the site's base URL from the build's site settings joined to a fixed
 * path and query. Several getters delegate so that pairs share one answer: the 64-bit thank-you
 * pages return the 32-bit ones, and the silent variants return the plain ones. Answers not
 * overridden here, such as the legacy-product addresses, uninstall key and text colours, come from
 * ProductConfigBase.
 */
#include "config/orvane_product_config.h"

#include "resources/resource_ids.h"
#include "system/site_settings.h"

namespace {

// Also the install and data folder names; GetProductTitle reaches it through GetProductName.
constexpr char kProductName[] = "Orvane Downloader";
// Returned for both editions' main executable, so the 32- and 64-bit answers name the same file.
constexpr char kMainExeName[] = "Orvane Downloader.exe";

// Processes stopped before the installation: the main program under the image
// names of both editions, the background services, the browser-extension
// host, the report tool, the file-operation process, the updater and the
// embedded-browser processes.
constexpr char kProcessNames[] =
    "Orvane Downloader.exe,"
    "Orvane Downloader64.exe,"
    "OrvaneService.exe,"
    "OrvaneHelperService.exe,"
    "OrvaneExtensionHost.exe,"
    "OrvaneReport.exe,"
    "OrvaneFileOp.exe,"
    "OrvaneUpdate.exe,"
    "OrvaneWebView.exe,"
    "OrvaneWebRender.exe,"
    "OrvaneWebGpu.exe";

// It differs from kThankYouPlainPath only by the downloadmode=1 parameter; both end with an empty
// v= value.
constexpr char kThankYouPath[] =
    "/thanks-for-installing-orvane-downloader?soft=orvane_client&ad=orvane_client_thankyou&"
    "downloadmode=1&v=";
constexpr char kThankYouPlainPath[] =
    "/thanks-for-installing-orvane-downloader?soft=orvane_client&ad=orvane_client_thankyou&v=";

// An address on the product's web host.
std::string WebUrl(const char* pathAndQuery) {
  // Plain concatenation with no separator added, so each path given here begins with its own '/'.
  return std::string(site::kWebBaseUrl) + pathAndQuery;
}

}  // namespace

// With the data folder "Orvane Downloader", GetProductFolderName builds "Orvane\Orvane Downloader"
// from this brand.
std::string OrvaneProductConfig::GetBrandName() const { return "Orvane"; }
std::string OrvaneProductConfig::GetProductName() const { return kProductName; }
std::string OrvaneProductConfig::GetProductTitle() const { return GetProductName(); }
std::string OrvaneProductConfig::GetInstallFolderName() const { return kProductName; }
std::string OrvaneProductConfig::GetDataFolderName() const { return kProductName; }
// The statistics identifiers per edition; GetProductId picks one by its is64 flag.
std::string OrvaneProductConfig::GetProductId32() const { return "1061"; }
std::string OrvaneProductConfig::GetProductId64() const { return "1062"; }
std::string OrvaneProductConfig::GetMainExeName32() const { return kMainExeName; }
std::string OrvaneProductConfig::GetMainExeName64() const { return kMainExeName; }

// This setup installs the 32-bit edition on every Windows from 7 on.
int OrvaneProductConfig::GetEditionMode() const { return 1; }
// 255 is the one value GetSupportedSystemsMask passes through whole; any other answer would be cut
// to its low seven bits.
int OrvaneProductConfig::GetSupportedSystems() const { return 255; }

// One comma-separated string with no spaces around the names.
std::string OrvaneProductConfig::GetProcessNames() const { return kProcessNames; }
// Empty: this product names no locked files.
std::string OrvaneProductConfig::GetLockedFileNames() const { return std::string(); }
std::string OrvaneProductConfig::GetAppCode() const { return "orvane_downloader"; }

std::string OrvaneProductConfig::GetWebDomain() const { return site::kWebDomain; }

// Built on the statistics base URL, not on the web base that WebUrl uses.
std::string OrvaneProductConfig::GetStatsPostUrl() const {
  return std::string(site::kStatsBaseUrl) + "/api/common_json_post/";
}

std::string OrvaneProductConfig::GetDownloadSiteName() const { return site::kDownloadSiteName; }

// The privacy, terms and homepage addresses, like the thank-you pages, end with an empty v= value.
std::string OrvaneProductConfig::GetPrivacyUrl() const {
  return WebUrl("/privacy-policy?s=downloader&v=");
}

std::string OrvaneProductConfig::GetTermsUrl() const {
  return WebUrl("/terms-of-use?s=downloader&v=");
}

std::string OrvaneProductConfig::GetHomepageUrl() const {
  return WebUrl("/orvane-downloader?soft=downloader_client&ad=downloader_client&v=");
}

// The web domain with its first letter in upper case (ASCII only, so the
// answer does not depend on the C locale).
std::string OrvaneProductConfig::GetPublisherName() const {
  std::string name = GetWebDomain();
  // Only ASCII a to z is raised: an empty domain stays empty, and a first digit or capital is left
  // as it is; "example.com" would give "Example.com".
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string OrvaneProductConfig::GetThankYouUrl32() const { return WebUrl(kThankYouPath); }
// Both editions open the same page.
std::string OrvaneProductConfig::GetThankYouUrl64() const { return GetThankYouUrl32(); }
std::string OrvaneProductConfig::GetThankYouUrlPlain32() const {
  return WebUrl(kThankYouPlainPath);
}
std::string OrvaneProductConfig::GetThankYouUrlPlain64() const { return GetThankYouUrlPlain32(); }
// Both silent variants end at kThankYouPlainPath through the plain getters.
std::string OrvaneProductConfig::GetThankYouUrlSilent32() const { return GetThankYouUrlPlain32(); }
std::string OrvaneProductConfig::GetThankYouUrlSilent64() const { return GetThankYouUrlPlain64(); }

std::vector<UninstallReason> OrvaneProductConfig::GetUninstallReasons() const {
  // Every entry shares this button text and the maker's homepage; only the price entry sets
  // kShowsOffer, so only it shows the offer button.
  constexpr TextId kOffer = TextId::kBuyNow;
  // Entries without kShowsDetail carry no detail text; each entry with that flag names one.
  constexpr std::nullopt_t kNoDetail = std::nullopt;
  // Copied into each of the seven entries.
  const std::string url = site::kMakerHomepage;
  using R = UninstallReason;
  using T = TextId;
  return {
      {R::kShowsDetail | R::kShowsOffer, T::kReasonPrice, T::kOfferFirstBundle, kOffer, url},
      {R::kHasTextBox, T::kReasonCannotOpenFiles, kNoDetail, kOffer, url},
      {R::kHasTextBox | R::kShowsDetail, T::kReasonHardToUse, T::kUserGuideHint, kOffer, url},
      {0, T::kReasonJustUninstall, kNoDetail, kOffer, url},
      {R::kHasTextBox | R::kShowsDetail, T::kReasonConversionQuality, T::kHardwareQuestion, kOffer,
       url},
      {R::kHasTextBox, T::kReasonFunctions, kNoDetail, kOffer, url},
      {R::kHasTextBox, T::kReasonOther, kNoDetail, kOffer, url},
  };
}

std::vector<RelatedProduct> OrvaneProductConfig::GetRelatedProducts() const {
  // All three related products use this one bitmap; the fourth related-product text is not used.
  constexpr int kPicture = IDB_PRODUCT_PICTURE;
  return {
      {L"Kestro Media Converter", TextId::kFirstRelatedProduct, kPicture},
      {L"Kestro Screen Capture", TextId::kSecondRelatedProduct, kPicture},
      {L"Kestro File Rescue", TextId::kThirdRelatedProduct, kPicture},
  };
}

// The standard colours, except that the install button's outer fill at rest
// is the light tone of the inner fill.
InstallButtonColors OrvaneProductConfig::GetInstallButtonColors() const {
  // Only the outer fill's normal look changes: 0x048FF1 becomes 0xC7EDFF, the base inner fill's
  // normal value; every other look keeps the base colour.
  InstallButtonColors colors = ProductConfigBase::GetInstallButtonColors();
  colors.outerFill.normal = 0xC7EDFF;
  return colors;
}
