// Text 44 carries the product's download site name, from the build's setting,
// in every language.
#include "config/download_site_text.h"

#include <gtest/gtest.h>

#include <string>

#include "config/language_table.h"
#include "config/localized_text.h"
#include "config/localized_text_tables.h"
#include "system/site_settings.h"
#include "system/text_convert.h"

namespace {

TEST(DownloadSiteTextTest, ReplacesEveryToken) {
  const std::wstring token = kDownloadSiteToken;
  EXPECT_EQ(ReplaceDownloadSiteName(L"from " + token + L".", L"site.example"),
            L"from site.example.");
  EXPECT_EQ(ReplaceDownloadSiteName(token + L" " + token, L"s"), L"s s");
  EXPECT_EQ(ReplaceDownloadSiteName(L"no token here", L"s"), L"no token here");
  // A name that holds the token itself is put in once, not again and again.
  EXPECT_EQ(ReplaceDownloadSiteName(token, L"x." + token), L"x." + token);
}

TEST(DownloadSiteTextTest, EveryLanguageNamesTheConfiguredSite) {
  const std::wstring site = AnsiToWide(site::kDownloadSiteName);
  ASSERT_FALSE(site.empty());
  // German, Simplified Chinese, Japanese, Russian and English systems.
  for (int languageId : {0x0407, 0x0804, 0x0411, 0x0419, 0x0409}) {
    LocalizedTexts texts;
    texts.Load(languageId);
    const std::wstring original = texts.Lookup(TextId::kDownloadFailed);
    ASSERT_NE(original.find(kDownloadSiteToken), std::wstring::npos) << languageId;
    const std::wstring filled = ReplaceDownloadSiteName(original, site);
    if (site.find(kDownloadSiteToken) == std::wstring::npos) {
      EXPECT_EQ(filled.find(kDownloadSiteToken), std::wstring::npos) << languageId;
    }
    EXPECT_NE(filled.find(site), std::wstring::npos) << languageId;
  }
  SelectLanguage(nullptr, 0x0409);
  const std::wstring english = GetDownloadFailedText();
  EXPECT_EQ(english,
            L"Download failed, please retry or download the offline installer from " + site + L".");
}

}  // namespace
