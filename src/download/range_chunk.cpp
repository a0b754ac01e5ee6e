/*
 * Decides which part of a chunk received at file offset offset belongs to a range whose next byte
 * is pos and whose last byte is end.
 */
#include "download/range_chunk.h"

#include <algorithm>

ChunkFit FitChunk(int64_t pos, int64_t end, int64_t offset, size_t bytes) {
  ChunkFit fit;
  if (offset < pos) {
    const uint64_t before = static_cast<uint64_t>(pos - offset);
    fit.skip = static_cast<size_t>(std::min<uint64_t>(before, bytes));
  }
  // Example: pos 100, offset 90 and 30 bytes give skip 10 and take up to 20; offset 110 is a gap,
  // and nothing is taken.
  if (offset + static_cast<int64_t>(fit.skip) > pos) {
    fit.gap = true;
    fit.skip = 0;
    return fit;
  }
  const int64_t room = end - pos + 1;
  const size_t rest = bytes - fit.skip;
  if (room > 0)
    fit.take = static_cast<size_t>(std::min<uint64_t>(rest, static_cast<uint64_t>(room)));
  return fit;
}
