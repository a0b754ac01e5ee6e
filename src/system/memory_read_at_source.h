// Bytes held in memory as a read-at source: an archive made in a test, or a
// package already read whole.
#pragma once
#include <string>

#include "system/read_at_source.h"

class MemoryReadAtSource : public IReadAtSource {
 public:
  explicit MemoryReadAtSource(std::string bytes) : bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;

 private:
  std::string bytes_;
};
