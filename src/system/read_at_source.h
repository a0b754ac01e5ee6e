// Bytes read at 64-bit offsets: the held package file, a window of it (the
// archive inside the package), or memory in tests. The installation reads the
// package only through this, so every step reads the bytes that were verified.
#pragma once
#include <cstddef>
#include <cstdint>

class IReadAtSource {
 public:
  virtual ~IReadAtSource() = default;
  // The source's length in bytes.
  virtual uint64_t Size() const = 0;
  // Reads exactly `length` bytes at `offset` into `buffer`; false when any of
  // them lies past the end or the read fails.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) const = 0;
};
