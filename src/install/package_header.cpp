/*
 * Reads the fixed-size header record of the setup package. Numeric fields sit at fixed byte
 * positions and are decoded little-endian. Text fields are bounded both by a NUL and by their
 * field size. A fresh header is all zero apart from the signature, so every number reads 0 and
 * every text reads empty until bytes are written through Data.
 */
#include "install/package_header.h"

#include <cstring>

namespace field = package_header_field;

PackageTextPlace PlaceOf(PackageText text) {
  switch (text) {
    case PackageText::kFolderName:
      return {121, 64};
    case PackageText::kRegistryName:
      return {185, 64};
    case PackageText::kVersion:
      return {249, 32};
    case PackageText::kDisplayName:
      return {281, 16};
    case PackageText::kReleaseDate:
      return {297, 16};
    case PackageText::kWebAddress:
      return {313, 128};
    case PackageText::kRightsNotice:
    default:
      // The rights notice runs from 441 to the header's end, 4096 - 441 = 3655 bytes. The default
      // case also catches any unlisted enum value.
      return {441, kPackageHeaderSize - 441};
  }
}

uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  // Bytes are taken from the highest address down, so the first byte ends up least significant:
  // {0x01, 0x02, 0, 0, 0, 0, 0, 0} reads as 0x0201.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void WriteLittleEndian64(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteLittleEndian32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

PackageHeader::PackageHeader() {
  bytes_.fill(0);
  std::memcpy(bytes_.data() + field::kSignature, kPackageSignature, 8);
}

uint64_t PackageHeader::UninstallerOffset() const {
  return ReadLittleEndian64(bytes_.data() + field::kUninstallerOffset);
}
uint32_t PackageHeader::UninstallerSize() const {
  return ReadLittleEndian32(bytes_.data() + field::kUninstallerSize);
}
uint64_t PackageHeader::ArchiveOffset() const {
  return ReadLittleEndian64(bytes_.data() + field::kArchiveOffset);
}
uint64_t PackageHeader::ArchiveSize() const {
  return ReadLittleEndian64(bytes_.data() + field::kArchiveSize);
}

std::array<uint8_t, 16> PackageHeader::UninstallerMd5() const {
  std::array<uint8_t, 16> digest;
  std::memcpy(digest.data(), bytes_.data() + field::kUninstallerMd5, digest.size());
  return digest;
}

std::string PackageHeader::Signature() const {
  return std::string(reinterpret_cast<const char*>(bytes_.data() + field::kSignature), 8);
}

std::string PackageHeader::Text(PackageText text) const {
  const PackageTextPlace place = PlaceOf(text);
  const char* start = reinterpret_cast<const char*>(bytes_.data() + place.offset);
  size_t length = 0;
  while (length < place.size && start[length] != '\0') ++length;
  return std::string(start, length);
}
