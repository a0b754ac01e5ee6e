/*
 * Wraps a held file for positioned writes and remembers any write or length change the system
 * refused. Flush reports that refusal later, so a check that flushes before reading still sees it.
 * Opening or adopting a file clears the record.
 */
#include "download/target_file.h"

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Open(const std::wstring& path, std::string& error) {
  Close();
  // Reopening clears an earlier refusal, so Flush speaks only of the file now open.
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
    // Kept so that Flush still fails even if a caller ignores this false.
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
  // Unlike SetLength, a refusal here leaves failed_ unset.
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
