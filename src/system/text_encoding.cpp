/*
 * Converts bytes to URL form and to and from standard Base64, working byte by byte over
 * std::string with no failure results.
 */
#include "system/text_encoding.h"

#include <cstddef>
#include <cstdint>

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      encoded += byte;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // The high then low nibble, so byte 0x2F becomes "%2F".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string Base64Encode(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const uint32_t group = (uint32_t{static_cast<unsigned char>(bytes[at])} << 16) |
                           (uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8) |
                           uint32_t{static_cast<unsigned char>(bytes[at + 2])};
    encoded += kAlphabet[(group >> 18) & 0x3F];
    encoded += kAlphabet[(group >> 12) & 0x3F];
    encoded += kAlphabet[(group >> 6) & 0x3F];
    encoded += kAlphabet[group & 0x3F];
  }
  // One or two leftover bytes fill the top of a group. For "a" (0x61) the group is 0x610000,
  // giving indices 24 and 16, "YQ", then "==".
  const size_t rest = bytes.size() - at;
  if (rest > 0) {
    uint32_t group = uint32_t{static_cast<unsigned char>(bytes[at])} << 16;
    if (rest == 2) group |= uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8;
    encoded += kAlphabet[(group >> 18) & 0x3F];
    encoded += kAlphabet[(group >> 12) & 0x3F];
    encoded += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    encoded += '=';
  }
  return encoded;
}

std::string Base64Decode(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else {
      break;  // "=" padding or a character outside the alphabet
    }
    // Only the last 24 bits are kept; at most 13 bits are pending, so no needed bit is lost.
    bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      // A byte is emitted once 8 bits gather, and fewer leftover bits are dropped. For "YQ==", 24
      // then 16 give 12 bits, emitting (1552 >> 4) & 0xFF = 97, "a"; the "=" then ends decoding.
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}
