/*
 * Checks the MD5 digest in three forms: the one-shot Md5Digest, the incremental Md5 object fed by
 * Update and closed by Final, and DigestToHex in either letter case. Md5Hex chains the one-shot
 * digest and the hex rendering for the table tests.
 */
#include "system/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string Md5Hex(const std::string& text, bool upper = false) {
  return DigestToHex(Md5Digest(text.data(), text.size()), upper);
}

TEST(Md5Test, Rfc1321TestSuite) {
  struct Case {
    const char* message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Md5Hex(c.message), c.digest);
  }
}

TEST(Md5Test, PaddingLengthsAroundTheBlockEnd) {
  // 55 bytes pad within one block, 56 and 63 need a second one, 64 is a full
  // block; digests from an independent implementation.
  struct Case {
    size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(Md5Hex(std::string(c.length, 'a')), c.digest);
  }
}

TEST(Md5Test, PiecewiseUpdatesEqualOneUpdate) {
  std::string message;
  // The bytes follow i*7+3 truncated to char, so many different byte values appear.
  for (int i = 0; i < 1000; ++i) message.push_back(static_cast<char>(i * 7 + 3));
  const auto whole = Md5Digest(message.data(), message.size());
  // The piece sizes straddle the 64-byte block, so updates split inside, at and across block
  // boundaries; std::min shortens the last piece to whatever is left.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    SCOPED_TRACE(piece);
    Md5 md5;
    for (size_t at = 0; at < message.size(); at += piece) {
      md5.Update(message.data() + at, std::min(piece, message.size() - at));
    }
    EXPECT_EQ(md5.Final(), whole);
  }
}

// A thousand updates of 1000 bytes each feed one million bytes through many blocks before Final.
TEST(Md5Test, MillionAs) {
  Md5 md5;
  const std::string thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) md5.Update(thousand.data(), thousand.size());
  EXPECT_EQ(DigestToHex(md5.Final(), false), "7707d6ae4e027c70eea2a935c2296f21");
}

// After Final, the object hashes a new message from scratch, so the result is the digest of "a"
// alone, not of "abca".
TEST(Md5Test, FinalStartsANewMessage) {
  Md5 md5;
  md5.Update("abc", 3);
  md5.Final();
  md5.Update("a", 1);
  EXPECT_EQ(DigestToHex(md5.Final(), false), "0cc175b9c0f1b6a831c399e269772661");
}

// The flag changes only the case of the letters a to f; the digits stay the same.
TEST(Md5Test, HexCase) {
  EXPECT_EQ(Md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("abc", false), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
