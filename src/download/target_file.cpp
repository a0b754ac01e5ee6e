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

bool TargetFile::Open(const std::wstring& path, std::string& error) {
  Close();
  failed_ = false;
  file_ = HeldFile::OpenForWriting(path, error);
  return file_ != nullptr;
}

bool TargetFile::WriteAt(int64_t offset, const char* data, size_t length, std::string& error) {
  if (file_ == nullptr || offset < 0) {
    error = file_ == nullptr ? "the target is not open" : "negative offset";
    return false;
  }
  if (!file_->WriteAt(static_cast<uint64_t>(offset), data, length, error)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool TargetFile::SetLength(uint64_t length, std::string& error) {
  if (file_ == nullptr) {
    error = "the target is not open";
    return false;
  }
  if (!file_->SetLength(length, error)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool TargetFile::Reserve(uint64_t length, std::string& error) {
  if (file_ == nullptr) {
    error = "the target is not open";
    return false;
  }
  return file_->SetLength(length, error);
}

bool TargetFile::Flush(std::string& error) {
  if (failed_) error = "an earlier write was refused";
  return !failed_;
}

std::unique_ptr<HeldFile> TargetFile::Release() { return std::move(file_); }

int TargetFile::Close() {
  file_.reset();
  return 0;
}
