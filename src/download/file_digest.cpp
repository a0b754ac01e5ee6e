/*
 * Computes MD5 digest text of an IReadAtSource. It can digest the whole source in 1 MiB reads, or
 * a given range through a reusable caller buffer. It can also check each fixed-size block against
 * a digest list, after confirming the list's length fits the size.
 */
#include "download/file_digest.h"

#include <algorithm>
#include <memory>

#include "system/md5.h"

namespace {

// Reads of a held source for its whole digest.
constexpr size_t kSourceReadSize = 1048576;

}  // namespace

bool SourceDigestText(const IReadAtSource& source, std::string& text) {
  const uint64_t size = source.Size();
  Md5 md5;
  std::unique_ptr<char[]> buffer(new char[kSourceReadSize]);
  // A 2.5 MiB source is read as 1, 1 and 0.5 MiB. An empty source skips the loop and gets the
  // digest of no bytes.
  for (uint64_t offset = 0; offset < size; offset += kSourceReadSize) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kSourceReadSize, size - offset));
    if (!source.ReadAt(offset, buffer.get(), length)) return false;
    md5.Update(buffer.get(), length);
  }
  text = DigestToHex(md5.Final(), true);
  return true;
}

bool RangeDigestText(const IReadAtSource& source, uint64_t offset, uint64_t length,
                     std::vector<char>& buffer, std::string& text) {
  // The buffer only grows, so block-by-block callers that reuse it allocate once, at most one
  // block.
  if (buffer.size() < length) buffer.resize(static_cast<size_t>(length));
  if (!source.ReadAt(offset, buffer.data(), static_cast<size_t>(length))) return false;
  text = DigestToHex(Md5Digest(buffer.data(), static_cast<size_t>(length)), true);
  return true;
}

bool BlockDigestsFit(uint64_t size, uint64_t blockSize, const std::vector<std::string>& digests) {
  // Ceiling division: size 10 with blockSize 4 needs exactly 3 digests.
  return size > 0 && blockSize > 0 && digests.size() == (size + blockSize - 1) / blockSize;
}

bool ReadBlockMatches(const IReadAtSource& source, uint64_t blockSize,
                      const std::vector<std::string>& digests, std::vector<bool>& good) {
  const uint64_t size = source.Size();
  // Cleared first, so good is empty when the digests do not fit; after a read error it keeps the
  // blocks judged so far.
  good.clear();
  if (!BlockDigestsFit(size, blockSize, digests)) return false;
  std::vector<char> buffer;
  for (size_t k = 0; k < digests.size(); ++k) {
    const uint64_t offset = static_cast<uint64_t>(k) * blockSize;
    std::string text;
    // The last block is shorter when size is not a multiple of blockSize.
    if (!RangeDigestText(source, offset, std::min(blockSize, size - offset), buffer, text))
      return false;
    // Compared as exact text, so both sides must use the same hex letter case.
    good.push_back(text == digests[k]);
  }
  return true;
}
