/*
 * Table tests that compare UrlEncode and Base64Encode output with expected strings, covering empty
 * input, NUL and high bytes, and padding.
 */
#include "system/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Letters, digits and -_.~ pass unchanged and a space becomes +. Every other byte, NUL and bytes
// above 0x7F included, becomes % followed by two uppercase hex digits.
TEST(TextEncodingTest, UrlEncode) {
  const struct {
    std::string text;
    const char* encoded;
  } kCases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a+b"},
      {"+/=", "%2B%2F%3D"},
      {"%&?#", "%25%26%3F%23"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const auto& c : kCases) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
}

TEST(TextEncodingTest, Base64Encode) {
  const struct {
    std::string bytes;
    const char* encoded;
  } kCases[] = {
      // RFC 4648, section 10.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // High bytes and NULs, the alphabet's last two letters.
      {std::string("\0\xFF\xFE", 3), "AP/+"},
      {"\xFB\xEF", "++8="},
      {std::string(60, 'a'),
       "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh"},
  };
  // The 60-byte input gives 80 characters on one line, so the encoder inserts no line breaks into
  // long output.
  for (const auto& c : kCases) EXPECT_EQ(Base64Encode(c.bytes), c.encoded) << c.bytes;
}

}  // namespace
