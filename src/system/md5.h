// MD5 message digest (RFC 1321).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t length);
  std::array<uint8_t, 16> Final();

 private:
  void Transform(const uint8_t block[64]);
  uint32_t state_[4];
  uint64_t bitCount_;
  uint8_t buffer_[64];
};

std::array<uint8_t, 16> Md5Digest(const void* data, size_t length);
// Digest as hex text: "%02X" per byte when `upper`, "%02x" otherwise.
std::string DigestToHex(const std::array<uint8_t, 16>& digest, bool upper);
