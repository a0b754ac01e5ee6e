/*
 * Writes values straight into the raw bytes of a PackageHeader at the offsets from
 * package_header_field. Numbers go in little-endian order, the uninstaller digest goes in as its
 * 16 raw bytes, and texts go into fixed NUL-padded fields.
 */
#include "lib/package_header_writer.h"

#include <cstring>

namespace field = package_header_field;

void SetUninstallerOffset(PackageHeader& header, uint64_t offset) {
  WriteLittleEndian64(header.Data() + field::kUninstallerOffset, offset);
}

void SetUninstallerSize(PackageHeader& header, uint32_t size) {
  WriteLittleEndian32(header.Data() + field::kUninstallerSize, size);
}

void SetArchiveOffset(PackageHeader& header, uint64_t offset) {
  WriteLittleEndian64(header.Data() + field::kArchiveOffset, offset);
}

void SetArchiveSize(PackageHeader& header, uint64_t size) {
  WriteLittleEndian64(header.Data() + field::kArchiveSize, size);
}

void SetUninstallerMd5(PackageHeader& header, const std::array<uint8_t, 16>& digest) {
  std::memcpy(header.Data() + field::kUninstallerMd5, digest.data(), digest.size());
}

bool SetHeaderText(PackageHeader& header, PackageText field, const std::string& text) {
  const PackageTextPlace place = PlaceOf(field);
  // Using >= keeps one byte for the terminating NUL, so a 32-byte field takes at most 31
  // characters.
  if (text.size() >= place.size || text.find('\0') != std::string::npos) return false;
  uint8_t* start = header.Data() + place.offset;
  // The field is zeroed before the copy so that no bytes of a longer earlier text remain after the
  // new one.
  std::memset(start, 0, place.size);
  std::memcpy(start, text.data(), text.size());
  return true;
}
