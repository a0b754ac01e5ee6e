/*
 * Serves reads from bytes held in memory; a range past the end fails whole, with nothing copied.
 */
#include "system/memory_read_at_source.h"

#include <cstring>

bool MemoryReadAtSource::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  // Subtracting from the size, rather than adding offset and length, keeps the check from
  // wrapping.
  if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
  if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
  return true;
}
