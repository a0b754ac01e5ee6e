// Bytes in memory as a package source (the held package of the tests).
#pragma once
#include <cstring>
#include <string>
#include <utility>

#include "system/read_at_source.h"

class MemorySource : public IReadAtSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, length);
    return true;
  }

 private:
  std::string bytes_;
};
