// A byte range of another read-at source, read as a source of its own: the
// archive inside the package, read through the package's source, so nothing
// is copied out. The range is checked once, when it is made.
#pragma once
#include "system/read_at_source.h"

class WindowReadAtSource : public IReadAtSource {
 public:
  // A window past the end of `base` is empty (Valid() is false).
  WindowReadAtSource(const IReadAtSource& base, uint64_t offset, uint64_t size);

  bool Valid() const { return valid_; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;

 private:
  const IReadAtSource& base_;
  uint64_t offset_ = 0;
  uint64_t size_ = 0;
  bool valid_ = false;
};
