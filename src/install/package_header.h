// The setup package: the product's uninstaller with a 4096-byte header and a
// 7z archive appended. The 8-byte offset of the header sits at file offset
// 32, in the reserved words of the uninstaller's DOS header. All numbers are
// little-endian; all texts narrow and NUL-terminated.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kPackageHeaderSize = 4096;
constexpr uint64_t kPackageHeaderOffsetPosition = 32;
constexpr char kPackageSignature[] = "HVmarkPP";

// Byte positions inside the header.
namespace package_header_field {
constexpr size_t kSignature = 0;          // 8 characters, not checked when reading
constexpr size_t kUninstallerOffset = 8;  // 8 bytes
constexpr size_t kUninstallerSize = 16;   // 4 bytes
constexpr size_t kArchiveOffset = 24;     // 8 bytes
constexpr size_t kArchiveSize = 32;       // 8 bytes
constexpr size_t kUninstallerMd5 = 57;    // 16 bytes, written by the packaging only
}  // namespace package_header_field

// The text fields, with their positions and sizes (terminating NUL included).
enum class PackageText {
  kFolderName,    // default program-folder name, 121 + 64
  kRegistryName,  // product registry name, 185 + 64
  kVersion,       // version text, 249 + 32
  kDisplayName,   // 281 + 16
  kReleaseDate,   // 297 + 16
  kWebAddress,    // 313 + 128
  kRightsNotice,  // 441 to the end
};
struct PackageTextPlace {
  size_t offset;
  size_t size;
};
PackageTextPlace PlaceOf(PackageText field);

// The 4096-byte header record, as the setup reads it. A fresh one is zero
// with the signature; the packaging tool's writer (tools/lib) sets the fields.
class PackageHeader {
 public:
  PackageHeader();

  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }

  uint64_t UninstallerOffset() const;
  uint32_t UninstallerSize() const;
  uint64_t ArchiveOffset() const;
  uint64_t ArchiveSize() const;
  std::array<uint8_t, 16> UninstallerMd5() const;
  std::string Signature() const;

  // The text up to its NUL (or the field's end).
  std::string Text(PackageText field) const;

 private:
  std::array<uint8_t, kPackageHeaderSize> bytes_;
};

// Little-endian numbers in a byte buffer.
uint64_t ReadLittleEndian64(const uint8_t* bytes);
uint32_t ReadLittleEndian32(const uint8_t* bytes);
void WriteLittleEndian64(uint8_t* bytes, uint64_t value);
void WriteLittleEndian32(uint8_t* bytes, uint32_t value);
