/*
 * Tests the conversions between narrow UTF-8 text and wide strings, with one wide character per
 * code point, including code points above U+FFFF. Malformed input becomes U+FFFD, a surrogate pair
 * is joined into one code point on output, and lower-casing reaches beyond ASCII. WideToOem is
 * expected to give the same bytes as WideToAnsi for every case here.
 */
#include "system/text_convert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConvertTest, Utf8RoundTripWithOneWideCharPerCodePoint) {
  struct Case {
    const char* narrow;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"plain ASCII", L"plain ASCII"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       {L'G', L'r', 0xFC, 0xDF, L'e'}},
      {"\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
      {"\xF0\x9F\x98\x80", {static_cast<wchar_t>(0x1F600)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(AnsiToWide(c.narrow), c.wide);
    EXPECT_EQ(WideToAnsi(c.wide), c.narrow);
    EXPECT_EQ(WideToOem(c.wide), c.narrow);
  }
}

// Each malformed sequence gives exactly one U+FFFD, and the valid characters around it survive.
TEST(TextConvertTest, InvalidUtf8BecomesReplacementCharacters) {
  const wchar_t kBad = 0xFFFD;
  struct Case {
    const char* name;
    std::string narrow;
    std::wstring wide;
  };
  const Case cases[] = {
      {"cut sequence", "a\xC3", {L'a', kBad}},
      {"lone continuation", "\x80z", {kBad, L'z'}},
      {"overlong slash", "\xC0\xAF", {kBad}},
      {"encoded surrogate", "\xED\xA0\x80", {kBad}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {kBad}},
      {"bad byte", "x\xFFy", {L'x', kBad, L'y'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiToWide(c.narrow), c.wide);
  }
}

TEST(TextConvertTest, SurrogatesInWideText) {
  // A pair is one code point; a lone half cannot be written.
  EXPECT_EQ(WideToAnsi({static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}),
            "\xF0\x9F\x98\x80");
  // A lone high surrogate is replaced, and the characters on either side are kept.
  EXPECT_EQ(WideToAnsi({L'a', static_cast<wchar_t>(0xD800), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(TextConvertTest, LowerWideBeyondAscii) {
  EXPECT_EQ(LowerWide(L"Orvane_SETUP_1234_PartnerA.EXE"), L"orvane_setup_1234_partnera.exe");
  // Capitals outside ASCII are lowered as well: 0xC4 becomes 0xE4 and 0x416 becomes 0x436.
  EXPECT_EQ(LowerWide({0xC4, L'B', 0x416}), std::wstring({0xE4, L'b', 0x436}));
  EXPECT_EQ(LowerWide(L""), L"");
}

}  // namespace
