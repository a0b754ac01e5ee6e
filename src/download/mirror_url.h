// Texts of mirror URLs: the host part and the fallback family.
#pragma once
#include <string>

// The text between the scheme ("https://", else "http://") and "/download/";
// empty unless both are found with the scheme first. A port stays part of it.
std::string GetHostFromUrl(const std::string& url);
// True when `text` contains one of the site's fallback match strings (the CDN
// domain, the cloud storage prefix, the maker's primary download host).
bool IsFallbackUrl(const std::string& text);
