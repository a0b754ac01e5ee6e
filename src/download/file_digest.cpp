#include "download/file_digest.h"

#include <algorithm>
#include <memory>

#include "download/target_file.h"
#include "system/md5.h"

namespace {

// Reads of the whole-file digest; large enough to keep pace with the disk.
constexpr size_t kDigestReadSize = 65536;
// Reads of a held source for its whole digest.
constexpr size_t kSourceReadSize = 1048576;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Restores a file's position when it goes out of scope.
class PositionKeeper {
 public:
  explicit PositionKeeper(FILE* file) : file_(file), position_(TellFile64(file)) {}
  ~PositionKeeper() {
    if (position_ >= 0) SeekFile64(file_, position_);
  }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  FILE* file_;
  int64_t position_;
};

}  // namespace

bool Md5OfFile(const std::string& path, std::array<uint8_t, 16>& digest) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  Md5 md5;
  std::unique_ptr<char[]> buffer(new char[kDigestReadSize]);
  for (;;) {
    const size_t got = std::fread(buffer.get(), 1, kDigestReadSize, file.get());
    if (got > 0) md5.Update(buffer.get(), got);
    if (got < kDigestReadSize) break;
  }
  if (std::ferror(file.get())) return false;
  digest = md5.Final();
  return true;
}

bool FileDigestText(FILE* file, std::string& text) {
  if (file == nullptr) return false;
  PositionKeeper keep(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  Md5 md5;
  std::unique_ptr<char[]> buffer(new char[kDigestReadSize]);
  for (;;) {
    const size_t got = std::fread(buffer.get(), 1, kDigestReadSize, file);
    if (got > 0) md5.Update(buffer.get(), got);
    if (got < kDigestReadSize) break;
  }
  if (std::ferror(file)) return false;
  text = DigestToHex(md5.Final(), true);
  return true;
}

bool BlockMd5List(FILE* file, uint64_t blockSize, std::vector<std::string>& digests) {
  if (file == nullptr || blockSize == 0) return false;
  PositionKeeper keep(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  digests.clear();
  // One buffer per pass.
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(blockSize)]);
  for (;;) {
    const size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(blockSize), file);
    if (got == 0) break;
    digests.push_back(DigestToHex(Md5Digest(buffer.get(), got), true));
    if (got < blockSize) break;
  }
  return !std::ferror(file);
}

bool RangeDigestText(FILE* file, uint64_t offset, uint64_t length, std::vector<char>& buffer,
                     std::string& text) {
  if (file == nullptr) return false;
  PositionKeeper keep(file);
  if (offset > static_cast<uint64_t>(INT64_MAX) || !SeekFile64(file, static_cast<int64_t>(offset)))
    return false;
  if (buffer.size() < length) buffer.resize(static_cast<size_t>(length));
  const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(length), file);
  if (got != length) return false;
  text = DigestToHex(Md5Digest(buffer.data(), got), true);
  return true;
}

bool SourceDigestText(const IReadAtSource& source, std::string& text) {
  const uint64_t size = source.Size();
  Md5 md5;
  std::unique_ptr<char[]> buffer(new char[kSourceReadSize]);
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
  if (buffer.size() < length) buffer.resize(static_cast<size_t>(length));
  if (!source.ReadAt(offset, buffer.data(), static_cast<size_t>(length))) return false;
  text = DigestToHex(Md5Digest(buffer.data(), static_cast<size_t>(length)), true);
  return true;
}

bool BlockDigestsFit(uint64_t size, uint64_t blockSize, const std::vector<std::string>& digests) {
  return size > 0 && blockSize > 0 && digests.size() == (size + blockSize - 1) / blockSize;
}

bool ReadBlockMatches(const IReadAtSource& source, uint64_t blockSize,
                      const std::vector<std::string>& digests, std::vector<bool>& good) {
  const uint64_t size = source.Size();
  good.clear();
  if (!BlockDigestsFit(size, blockSize, digests)) return false;
  std::vector<char> buffer;
  for (size_t k = 0; k < digests.size(); ++k) {
    const uint64_t offset = static_cast<uint64_t>(k) * blockSize;
    std::string text;
    if (!RangeDigestText(source, offset, std::min(blockSize, size - offset), buffer, text))
      return false;
    good.push_back(text == digests[k]);
  }
  return true;
}
