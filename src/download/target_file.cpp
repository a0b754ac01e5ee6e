#include "download/target_file.h"

#include <cerrno>
#include <cstring>

bool SeekFile64(FILE* file, int64_t offset) {
  if (file == nullptr || offset < 0) return false;
#if defined(_WIN32)
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t TellFile64(FILE* file) {
  if (file == nullptr) return -1;
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

int64_t FileLength64(FILE* file) {
  if (file == nullptr) return -1;
#if defined(_WIN32)
  const bool atEnd = _fseeki64(file, 0, SEEK_END) == 0;
#else
  const bool atEnd = fseeko(file, 0, SEEK_END) == 0;
#endif
  const int64_t length = atEnd ? TellFile64(file) : -1;
  SeekFile64(file, 0);
  return length;
}

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  if (file_ == nullptr) return false;
  // No buffer: every write reaches the system before it is counted.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool TargetFile::WriteAt(int64_t offset, const char* data, size_t length, std::string& error) {
  if (file_ == nullptr) {
    error = "the target is not open";
    return false;
  }
  errno = 0;
  if (!SeekFile64(file_, offset)) {
    error = std::string("seek: ") + std::strerror(errno);
    failed_ = true;
    return false;
  }
  const size_t written = std::fwrite(data, 1, length, file_);
  if (written != length || std::ferror(file_)) {
    error = std::string("write: ") + (errno != 0 ? std::strerror(errno) : "short write");
    failed_ = true;
    return false;
  }
  return true;
}

bool TargetFile::Flush(std::string& error) {
  if (file_ == nullptr) return !failed_;
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    error = std::string("flush: ") + (errno != 0 ? std::strerror(errno) : "failed");
    failed_ = true;
  } else if (failed_) {
    error = "an earlier write was refused";
  }
  return !failed_;
}

int TargetFile::Close() {
  if (file_ == nullptr) return 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  return result;
}
