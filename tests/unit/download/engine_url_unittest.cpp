// Host texts of mirror URLs and the fallback family.
#include <gtest/gtest.h>

#include "download/mirror_url.h"
#include "system/site_settings.h"

namespace {

TEST(EngineUrlTest, HostIsTheTextBetweenSchemeAndDownloadFolder) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://mirror.example/download/a/b.bin", "mirror.example"},
      {"https://mirror.example:8443/download/b.bin", "mirror.example:8443"},
      {"http://127.0.0.5:80/x/download/b.bin", "127.0.0.5:80/x"},
      // https:// is looked for first, wherever it is; here the first
      // "/download/" comes before it, so there is no host.
      {"http://a.example/download/https://b.example/download/c", ""},
      {"https://b.example/download/http://a.example/download/c", "b.example"},
      {"ftp://mirror.example/download/b.bin", ""},
      {"http://mirror.example/files/b.bin", ""},
      {"/download/http://mirror.example", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetHostFromUrl(c.url), c.host) << c.url;
}

TEST(EngineUrlTest, FallbackFamilyIsAnyOfTheThreeMatchStrings) {
  for (const char* match :
       {site::kFallbackMatchCdn, site::kFallbackMatchStorage, site::kFallbackMatchPrimary}) {
    EXPECT_TRUE(IsFallbackUrl(std::string("https://") + match + "/download/p.bin")) << match;
    EXPECT_TRUE(IsFallbackUrl(std::string("http://127.0.0.1:9/") + match + "/download/p")) << match;
  }
  EXPECT_FALSE(IsFallbackUrl("http://mirror.example/download/p.bin"));
  EXPECT_FALSE(IsFallbackUrl(""));
}

}  // namespace
