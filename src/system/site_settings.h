// Per-site values of this build. One generated translation unit holds them
// (site_settings.cpp.in, filled in by CMake from the ORVANE_* cache variables
// of cmake/Settings.cmake), so a variant of the program with other values
// (the loopback setup of the Wine scenarios) compiles only that unit again.
#pragma once

namespace site {

// Scheme and host of the product's web site.
extern const char kWebBaseUrl[];
// The product's web domain.
extern const char kWebDomain[];
// Scheme and host of the statistics service.
extern const char kStatsBaseUrl[];
// Scheme and host of the maker's user-information service.
extern const char kUserInfoBaseUrl[];
// The maker's home page.
extern const char kMakerHomepage[];
// Host name recorded for the fallback mirror.
extern const char kCdnDomain[];
// Substrings that put a mirror URL into one of the fallback families.
extern const char kFallbackMatchCdn[];
extern const char kFallbackMatchStorage[];
extern const char kFallbackMatchPrimary[];
// Site name placed into the download-failed text.
extern const char kDownloadSiteName[];
// Test setting: a CA file (PEM) the download engine trusts instead of the
// system's roots; empty in products.
extern const char kTlsCaFile[];

}  // namespace site
