// One solid block ("folder") of a 7z archive, decoded as a stream: its coders
// chained from the packed streams in the archive to the block's bytes, read
// in the order the block's files lie in it. Internal to the extraction.
#pragma once
#include <cstdint>
#include <memory>

#include "7z.h"
#include "install/seven_zip_coders.h"
#include "system/read_at_source.h"

namespace seven_zip {

// SZ_OK when the block's coders are methods the extraction decodes, in a
// layout it knows (one method; a method under BCJ; three methods under
// BCJ2), and its packed streams lie within `archiveSize` bytes;
// SZ_ERROR_UNSUPPORTED or SZ_ERROR_ARCHIVE otherwise. Checked for every
// block before the first file is written.
SRes CheckFolder(const CSzArEx& db, UInt32 folderIndex, uint64_t archiveSize);

class FolderDecoder {
 public:
  // Sets up the coders of block `folderIndex` (checked before) over `archive`.
  SRes Open(const CSzArEx& db, UInt32 folderIndex, const IReadAtSource& archive);
  // Exactly `size` of the block's next bytes; SZ_ERROR_DATA when it ends first.
  SRes Read(Byte* buffer, size_t size);
  // Bytes of the block read so far.
  uint64_t Position() const { return position_; }
  // After the block's last byte: its streams ended where they should, and
  // its own CRC, when the archive holds one, matches.
  SRes Finish();

 private:
  std::unique_ptr<ByteStream> stream_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool hasCrc_ = false;
  UInt32 expectedCrc_ = 0;
  UInt32 crc_ = 0;
};

}  // namespace seven_zip
