// The download-failed text (TextId::kDownloadFailed) names the site that offers the
// offline installer. The language tables hold one fixed host name there
// (kDownloadSiteToken); the product's download site name takes its place.
#pragma once
#include <string>

// `text` with every kDownloadSiteToken replaced by `siteName`; the search goes
// on behind each inserted name.
std::wstring ReplaceDownloadSiteName(std::wstring text, const std::wstring& siteName);

// TextId::kDownloadFailed in the current language with GetDownloadSiteName of the product
// configuration in it.
std::wstring GetDownloadFailedText();
