/*
 * Opens a file read-only in binary mode and records its length by seeking to the end. It serves
 * reads at any offset by seeking and then reading under one mutex, because every caller shares the
 * single stdio position.
 */
#include "system/file_read_at_source.h"

#include <cerrno>

#include "system/text_convert.h"

namespace {

int SeekTo(FILE* file, uint64_t offset, int origin) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), origin);
#else
  return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

int64_t Tell(FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

}  // namespace

FileReadAtSource::~FileReadAtSource() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileReadAtSource::Open(const std::wstring& path, int& error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (file_ != nullptr) std::fclose(file_);
  size_ = 0;
  errno = 0;
#ifdef _WIN32
  file_ = _wfopen(path.c_str(), L"rb");
#else
  file_ = std::fopen(WideToAnsi(path).c_str(), "rb");
#endif
  if (file_ == nullptr) {
    // Falls back to EIO when the open failed without setting errno, so the caller always gets a
    // nonzero code.
    error = errno != 0 ? errno : EIO;
    return false;
  }
  // A failed seek or tell gives -1, and the file is then closed again.
  const int64_t end = SeekTo(file_, 0, SEEK_END) == 0 ? Tell(file_) : -1;
  if (end < 0) {
    error = errno != 0 ? errno : EIO;
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  size_ = static_cast<uint64_t>(end);
  return true;
}

bool FileReadAtSource::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  std::lock_guard<std::mutex> hold(lock_);
  // Checking against size_ - offset cannot wrap, because offset <= size_ is tested first; for
  // example, with size 100 and offset 90 at most 10 bytes pass.
  if (file_ == nullptr || offset > size_ || length > size_ - offset) return false;
  if (SeekTo(file_, offset, SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, length, file_) == length;
}
