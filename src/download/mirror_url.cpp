/*
 * Pulls the host part out of a mirror URL and tells whether a text belongs to the fallback family,
 * by the site's match strings.
 */
#include "download/mirror_url.h"

#include "system/site_settings.h"

std::string GetHostFromUrl(const std::string& url) {
  static const std::string kHttps = "https://";
  static const std::string kHttp = "http://";
  static const std::string kDownload = "/download/";
  size_t scheme = url.find(kHttps);
  size_t schemeLength = kHttps.size();
  if (scheme == std::string::npos) {
    scheme = url.find(kHttp);
    schemeLength = kHttp.size();
  }
  if (scheme == std::string::npos) return std::string();
  const size_t download = url.find(kDownload);
  // A "/download/" found before the scheme's end yields an empty host.
  if (download == std::string::npos || download < scheme + schemeLength) return std::string();
  return url.substr(scheme + schemeLength, download - scheme - schemeLength);
}

bool IsFallbackUrl(const std::string& text) {
  for (const char* match :
       {site::kFallbackMatchCdn, site::kFallbackMatchStorage, site::kFallbackMatchPrimary}) {
    // An empty setting marks nothing.
    if (match[0] != '\0' && text.find(match) != std::string::npos) return true;
  }
  return false;
}
