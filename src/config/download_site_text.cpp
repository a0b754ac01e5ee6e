/*
 * Builds the download-failure message. It widens the product configuration's download site name
 * from the narrow code page and puts it wherever the fixed host token appears in the current
 * language's text.
 */
#include "config/download_site_text.h"

#include "config/localized_text.h"
#include "config/localized_text_tables.h"
#include "config/product_config.h"
#include "system/text_convert.h"

std::wstring ReplaceDownloadSiteName(std::wstring text, const std::wstring& siteName) {
  const std::wstring token = kDownloadSiteToken;
  for (size_t at = text.find(token); at != std::wstring::npos;
       at = text.find(token, at + siteName.size())) {
    text.replace(at, token.size(), siteName);
  }
  return text;
}

std::wstring GetDownloadFailedText() {
  return ReplaceDownloadSiteName(GetLocalizedText(TextId::kDownloadFailed),
                                 AnsiToWide(GetProductConfig()->GetDownloadSiteName()));
}
