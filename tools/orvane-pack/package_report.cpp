/*
 * Reads a whole package into memory, finds the header through the 64-bit little-endian offset
 * stored at a fixed position, copies the header out and checks it part by part. Failed checks are
 * gathered into a list instead of ending at the first one, so a single report shows every problem.
 * The header's texts are printed whether or not the checks pass.
 */
#include "package_report.h"

#include <vector>

#include "install/package_header.h"
#include "system/md5.h"
#include "whole_file.h"

namespace {

// Compared against the first bytes of the archive region; sizeof counts exactly these six
// characters because the array has no terminating null.
constexpr char kSevenZipSignature[] = {'7', 'z', '\xBC', '\xAF', '\x27', '\x1C'};

// The order of these rows sets the order in which the header's texts are printed at the end of the
// report.
const struct {
  PackageText field;
  const char* label;
} kTexts[] = {
    {PackageText::kFolderName, "folder name"},
    {PackageText::kRegistryName, "registry name"},
    {PackageText::kVersion, "version"},
    {PackageText::kDisplayName, "display name"},
    {PackageText::kReleaseDate, "release date"},
    {PackageText::kWebAddress, "web address"},
    {PackageText::kRightsNotice, "rights notice"},
};

// Non-printing bytes as dots.
std::string Printable(std::string text) {
  // Control characters and DEL become dots so that a damaged signature cannot disturb the
  // terminal; bytes from 0x80 up pass through unchanged.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  }
  return text;
}

// True when the range from offset to offset+size lies within length bytes. Subtracting instead of
// adding avoids a wrap when a corrupt header holds huge values, and offset <= length is tested
// first so that length - offset cannot wrap either. Example: offset 100, size 50, length 120 gives
// 50 <= 20, which is false.
bool Inside(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

}  // namespace

bool InspectPackage(const std::string& path, std::ostream& out) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    out << "error: cannot read " << path << "\n";
    return false;
  }
  const uint64_t length = bytes.size();
  out << "package: " << path << " (" << length << " bytes)\n";
  // Eight bytes are needed for the 64-bit offset that is read just below.
  if (length < kPackageHeaderOffsetPosition + 8) {
    out << "error: too short to hold the header offset at byte 32\n";
    return false;
  }
  const uint64_t headerOffset = ReadLittleEndian64(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                                   kPackageHeaderOffsetPosition);
  out << "header offset: " << headerOffset << "\n";
  // Only after this check is the range copied below known to lie inside the string.
  if (!Inside(headerOffset, kPackageHeaderSize, length)) {
    out << "error: the 4096-byte header does not fit in the file\n";
    return false;
  }
  PackageHeader header;
  std::copy(bytes.begin() + static_cast<long>(headerOffset),
            bytes.begin() + static_cast<long>(headerOffset + kPackageHeaderSize), header.Data());

  std::vector<std::string> problems;
  out << "signature: " << Printable(header.Signature()) << "\n";
  if (header.Signature() != kPackageSignature) problems.push_back("the signature is not HVmarkPP");

  const uint64_t uninstallerOffset = header.UninstallerOffset();
  const uint32_t uninstallerSize = header.UninstallerSize();
  const std::string stored = DigestToHex(header.UninstallerMd5(), true);
  out << "uninstaller: offset " << uninstallerOffset << ", size " << uninstallerSize << ", md5 "
      << stored << "\n";
  // The MD5 is computed only when the range is in bounds, because Md5Digest reads straight from
  // the buffer.
  if (!Inside(uninstallerOffset, uninstallerSize, length)) {
    problems.push_back("the uninstaller ends past the end of the file");
  } else {
    const std::string actual =
        DigestToHex(Md5Digest(bytes.data() + uninstallerOffset, uninstallerSize), true);
    if (actual != stored) problems.push_back("the uninstaller's md5 is " + actual);
  }

  const uint64_t archiveOffset = header.ArchiveOffset();
  const uint64_t archiveSize = header.ArchiveSize();
  out << "archive: offset " << archiveOffset << ", size " << archiveSize << "\n";
  if (!Inside(archiveOffset, archiveSize, length)) {
    problems.push_back("the archive ends past the end of the file");
  } else if (archiveSize < sizeof kSevenZipSignature ||
             bytes.compare(archiveOffset, sizeof kSevenZipSignature, kSevenZipSignature,
                           sizeof kSevenZipSignature) != 0) {
    problems.push_back("the archive does not begin with the 7z signature");
  }

  for (const auto& text : kTexts) out << text.label << ": " << header.Text(text.field) << "\n";
  for (const std::string& problem : problems) out << "error: " << problem << "\n";
  out << (problems.empty() ? "checks: passed\n" : "checks: failed\n");
  return problems.empty();
}
