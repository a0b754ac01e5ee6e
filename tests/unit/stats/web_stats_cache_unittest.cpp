// The client's cache file: Base64 of the result text, decoded as far as the
// alphabet goes.
#include "stats/web_stats_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"
#include "system/text_encoding.h"

namespace {

TEST(Base64DecodeTest, DecodesAndStopsWhereTheAlphabetEnds) {
  const struct {
    const char* text;
    std::string bytes;
  } kCases[] = {
      // RFC 4648, section 10.
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      // "+" and "/" are the last two letters.
      {"+/8=", "\xFB\xFF"},
      // Missing padding: the bits of a last group of two or three letters.
      {"Zg", "f"},
      {"Zm8", "fo"},
      // A lone letter carries no whole byte.
      {"Zm9vY", "foo"},
      // Decoding ends at the first "=", even with letters after it.
      {"Zg==Zm9v", "f"},
      {"Zm9v=Zm9v", "foo"},
      // ... and at the first character outside the alphabet.
      {"Zm9v\nYmFy", "foo"},
      {"Zm9v-Zm9v", "foo"},
      {"Zm9v Zm9v", "foo"},
      {"*Zm9v", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64DecodeTest, EveryByteValueRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Every length from 0 to 256: each remainder of three, each byte value.
  for (size_t length = 0; length <= bytes.size(); ++length) {
    const std::string part = bytes.substr(bytes.size() - length);
    EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << length;
  }
}

TEST(WebStatsCacheTest, PathIsPlainConcatenation) {
  EXPECT_EQ(WebStatsCachePath(""), "65518339-F04A-4B70-839E-FD168961FDV1");
  EXPECT_EQ(WebStatsCachePath("/tmp/x"), "/tmp/x65518339-F04A-4B70-839E-FD168961FDV1");
  EXPECT_EQ(WebStatsCachePath("/tmp/x/"), "/tmp/x/65518339-F04A-4B70-839E-FD168961FDV1");
}

TEST(WebStatsCacheTest, SavesBase64AndLoadsItBack) {
  const std::string path = WebStatsCachePath(MachineRoot() + "/");
  const std::string result = R"({"api_version":3,"user_info":{"token_id":"T\u00e9"}})";
  ASSERT_TRUE(SaveWebStatsCache(path, result));

  std::string onDisk;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(path), onDisk));
  EXPECT_EQ(onDisk, Base64Encode(result));
  EXPECT_EQ(onDisk.find('\n'), std::string::npos);

  std::string loaded = "previous";
  ASSERT_TRUE(LoadWebStatsCache(path, loaded));
  EXPECT_EQ(loaded, result);

  // A save replaces the whole file.
  ASSERT_TRUE(SaveWebStatsCache(path, "{}"));
  ASSERT_TRUE(LoadWebStatsCache(path, loaded));
  EXPECT_EQ(loaded, "{}");
  DeleteFileAt(AnsiToWide(path));
}

TEST(WebStatsCacheTest, MissingOrUnwritableFile) {
  std::string loaded = "kept";
  EXPECT_FALSE(LoadWebStatsCache(MachineRoot() + "/no-such-folder/cache", loaded));
  EXPECT_EQ(loaded, "kept");
  EXPECT_FALSE(SaveWebStatsCache(MachineRoot() + "/no-such-folder/cache", "{}"));
  // A folder where the file should be.
  EXPECT_FALSE(LoadWebStatsCache(MachineRoot() + "/Documents", loaded));
  EXPECT_EQ(loaded, "kept");
}

}  // namespace
