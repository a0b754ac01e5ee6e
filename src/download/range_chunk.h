// What a range takes of one chunk of its transfer's answer: the writer's
// rule, apart from the writing.
#pragma once
#include <cstddef>
#include <cstdint>

struct ChunkFit {
  // The chunk starts past the range's position and would leave a gap:
  // nothing is taken and the transfer ends.
  bool gap = false;
  // Bytes at the chunk's start that lie before the position, passed over.
  size_t skip = 0;
  // Bytes after those to write at the position; the rest lies past the
  // range's end.
  size_t take = 0;
};

// The fit of `bytes` bytes at file offset `offset` into a range whose next
// byte is `pos` and whose last is `end`. Bytes before the position come
// from an answer to a request without a Range header (it starts at the
// file's first byte); bytes past the end from an answer longer than the
// range, or a split that moved its end.
ChunkFit FitChunk(int64_t pos, int64_t end, int64_t offset, size_t bytes);
