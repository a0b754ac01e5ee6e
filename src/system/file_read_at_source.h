// A file opened for reading by its path, as a read-at source: the tools' and
// tests' way to hand an archive or a package file to the extraction. The
// installation reads the package it has held since the verification instead.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "system/read_at_source.h"

class FileReadAtSource : public IReadAtSource {
 public:
  FileReadAtSource() = default;
  ~FileReadAtSource() override;
  FileReadAtSource(const FileReadAtSource&) = delete;
  FileReadAtSource& operator=(const FileReadAtSource&) = delete;

  // False when the file cannot be opened; `error` gets the C run-time error
  // number then.
  bool Open(const std::wstring& path, int& error);

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
  mutable std::mutex lock_;  // one position for every reader
};
