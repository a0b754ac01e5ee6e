// Bytes held in memory as a read-at source: an archive or a package made in
// a test, handed to the code that reads the held package.
#pragma once
#include <cstring>
#include <string>
#include <utility>

#include "system/read_at_source.h"

class MemoryReadAtSource : public IReadAtSource {
 public:
  explicit MemoryReadAtSource(std::string bytes) : bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
    return true;
  }

 private:
  std::string bytes_;
};
