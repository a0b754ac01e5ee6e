/*
 * Serves reads from a byte range of a base source, with the range checked once on construction and
 * each read checked against it.
 */
#include "system/window_read_at_source.h"

WindowReadAtSource::WindowReadAtSource(const IReadAtSource& base, uint64_t offset, uint64_t size)
    : base_(base) {
  const uint64_t whole = base.Size();
  // Written as a subtraction so it cannot overflow: base 100, offset 90, size 20 gives 20 > 10,
  // which is refused.
  if (offset <= whole && size <= whole - offset) {
    offset_ = offset;
    size_ = size;
    valid_ = true;
  }
}

bool WindowReadAtSource::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  if (offset > size_ || length > size_ - offset) return false;
  return base_.ReadAt(offset_ + offset, buffer, length);
}
