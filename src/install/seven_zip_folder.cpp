/*
 * Checks and decodes one solid block of a 7z archive from the archive database's coder records.
 * ReadLayout turns those records into a CSzFolder plus pointers into the database's size and
 * pack-position arrays. CheckLayout accepts only three fixed coder shapes, and CheckFolder adds
 * bounds checks against the archive size. FolderDecoder::Open then chains the main decoders and
 * the filter over PackStream windows. Read is called until Position reaches the block's unpack
 * size, with the CRC updated as it goes, and Finish compares it; Open resets all of this state, so
 * one decoder can be reused from block to block.
 */
#include "install/seven_zip_folder.h"

#include "7zCrc.h"

namespace seven_zip {

namespace {

// The block's coder layout, read from the archive's coder records.
struct FolderLayout {
  CSzFolder folder;
  const Byte* props = nullptr;          // the block's coder records
  const UInt64* unpackSizes = nullptr;  // one per coder
  const UInt64* packPositions = nullptr;
  uint64_t dataPosition = 0;
  uint64_t unpackSize = 0;
};

// The block's coder records lie between FoCodersOffsets[folderIndex] and
// FoCodersOffsets[folderIndex + 1] in CodersData. They must be used up exactly, and the parsed
// folder's main unpack stream must be the one the database maps to this block; otherwise the
// result is SZ_ERROR_ARCHIVE.
SRes ReadLayout(const CSzArEx& db, UInt32 folderIndex, FolderLayout& layout) {
  const CSzAr& ar = db.db;
  // This bound also guards the read of FoCodersOffsets[folderIndex + 1] below.
  if (folderIndex >= ar.NumFolders) return SZ_ERROR_ARCHIVE;
  CSzData data;
  layout.props = ar.CodersData + ar.FoCodersOffsets[folderIndex];
  data.Data = layout.props;
  data.Size = ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex];
  const SRes res = SzGetNextFolderItem(&layout.folder, &data);
  if (res != SZ_OK) return res;
  if (data.Size != 0 || layout.folder.UnpackStream != ar.FoToMainUnpackSizeIndex[folderIndex]) {
    return SZ_ERROR_ARCHIVE;
  }
  layout.unpackSizes = ar.CoderUnpackSizes + ar.FoToCoderUnpackSizes[folderIndex];
  // Entry i + 1 minus entry i is pack stream i's length, so NumPackStreams + 1 entries are read
  // from here on; the positions are relative to dataPos, not to the archive's start.
  layout.packPositions = ar.PackPositions + ar.FoStartPackStreamIndex[folderIndex];
  layout.dataPosition = db.dataPos;
  layout.unpackSize = SzAr_GetFolderUnpackSize(&ar, folderIndex);
  return SZ_OK;
}

bool IsMain(const CSzCoderInfo& coder) {
  return coder.NumStreams == 1 && IsMainMethod(coder.MethodID);
}

// The layouts 7-Zip writes, as the 7z C decoder knows them.
SRes CheckLayout(const CSzFolder& f) {
  // With one coder, its only input is packed stream 0 and there is no bond.
  if (f.NumCoders == 1) {
    if (!IsMain(f.Coders[0]) || f.NumPackStreams != 1 || f.PackStreams[0] != 0 || f.NumBonds != 0) {
      return SZ_ERROR_UNSUPPORTED;
    }
    return SZ_OK;
  }
  // With two coders, main coder 0 feeds the BCJ filter (coder 1) through the single bond from
  // coder 0's output into in-stream 1; BCJ takes no properties.
  if (f.NumCoders == 2) {
    const CSzCoderInfo& filter = f.Coders[1];
    if (!IsMain(f.Coders[0]) || filter.MethodID != kMethodBcj || filter.NumStreams != 1 ||
        filter.PropsSize != 0 || f.NumPackStreams != 1 || f.PackStreams[0] != 0 ||
        f.NumBonds != 1 || f.Bonds[0].InIndex != 1 || f.Bonds[0].OutIndex != 0) {
      return SZ_ERROR_UNSUPPORTED;
    }
    return SZ_OK;
  }
  // In-streams are numbered 0 to 2 for coders 0 to 2 and 3 to 6 for BCJ2. The bonds send coder 2's
  // output to in 3, coder 1's to in 4 and coder 0's to in 5. Pack streams 0, 1, 2 and 3 feed
  // in-streams 2, 6, 1 and 0, which is the mapping Open builds.
  if (f.NumCoders == 4) {
    if (!IsMain(f.Coders[0]) || !IsMain(f.Coders[1]) || !IsMain(f.Coders[2]) ||
        f.Coders[3].MethodID != kMethodBcj2 || f.Coders[3].NumStreams != 4 ||
        f.NumPackStreams != 4 || f.PackStreams[0] != 2 || f.PackStreams[1] != 6 ||
        f.PackStreams[2] != 1 || f.PackStreams[3] != 0 || f.NumBonds != 3 ||
        f.Bonds[0].InIndex != 5 || f.Bonds[0].OutIndex != 0 || f.Bonds[1].InIndex != 4 ||
        f.Bonds[1].OutIndex != 1 || f.Bonds[2].InIndex != 3 || f.Bonds[2].OutIndex != 2) {
      return SZ_ERROR_UNSUPPORTED;
    }
    return SZ_OK;
  }
  return SZ_ERROR_UNSUPPORTED;
}

// The window starts at dataPosition plus this stream's position and runs to the next one. For
// example, positions {0, 100, 150} with dataPosition 32 give stream 1 at 132, 50 bytes long.
std::unique_ptr<PackStream> Packed(const FolderLayout& layout, const IReadAtSource& archive,
                                   UInt32 index) {
  const uint64_t begin = layout.packPositions[index];
  return std::make_unique<PackStream>(archive, layout.dataPosition + begin,
                                      layout.packPositions[index + 1] - begin);
}

// The coder's properties sit at its PropsOffset within the block's coder records, and its declared
// unpack size bounds its output. Open treats a null return as failure and returns what was left in
// `result`.
std::unique_ptr<ByteStream> MainCoder(const FolderLayout& layout, const IReadAtSource& archive,
                                      UInt32 coder, UInt32 packIndex, SRes* result) {
  const CSzCoderInfo& info = layout.folder.Coders[coder];
  return MakeMainDecoder(info.MethodID, layout.props + info.PropsOffset, info.PropsSize,
                         layout.unpackSizes[coder], Packed(layout, archive, packIndex), result);
}

}  // namespace

SRes CheckFolder(const CSzArEx& db, UInt32 folderIndex, uint64_t archiveSize) {
  FolderLayout layout;
  SRes res = ReadLayout(db, folderIndex, layout);
  if (res != SZ_OK) return res;
  res = CheckLayout(layout.folder);
  if (res != SZ_OK) return res;
  // The end of the last pack stream, relative to the data start.
  const uint64_t packEnd = layout.packPositions[layout.folder.NumPackStreams];
  // The size is compared by subtraction, so dataPosition + packEnd is never formed and cannot
  // overflow. The first test keeps the subtraction from wrapping.
  if (layout.dataPosition > archiveSize || packEnd > archiveSize - layout.dataPosition) {
    return SZ_ERROR_ARCHIVE;
  }
  // Each stream's start may not lie after its end, so the lengths Packed computes cannot wrap.
  for (UInt32 i = 0; i < layout.folder.NumPackStreams; ++i) {
    if (layout.packPositions[i] > layout.packPositions[i + 1]) return SZ_ERROR_ARCHIVE;
  }
  // A filter's output is as long as its input; BCJ2's is the sum of its three.
  const UInt32 coders = layout.folder.NumCoders;
  if (coders == 2 && layout.unpackSizes[0] != layout.unpackSize) return SZ_ERROR_ARCHIVE;
  // The jump (coder 0) and call (coder 1) sizes must also be multiples of 4; for example, 10 fails
  // because 10 & 3 is 2.
  if (coders == 4 &&
      (layout.unpackSizes[0] + layout.unpackSizes[1] + layout.unpackSizes[2] != layout.unpackSize ||
       (layout.unpackSizes[0] & 3) != 0 || (layout.unpackSizes[1] & 3) != 0)) {
    return SZ_ERROR_DATA;
  }
  return SZ_OK;
}

SRes FolderDecoder::Open(const CSzArEx& db, UInt32 folderIndex, const IReadAtSource& archive) {
  // The stream is cleared first, so an open that fails leaves none behind, and Read and Finish
  // then answer SZ_ERROR_DATA.
  stream_.reset();
  FolderLayout layout;
  SRes res = ReadLayout(db, folderIndex, layout);
  if (res != SZ_OK) return res;
  res = CheckLayout(layout.folder);
  if (res != SZ_OK) return res;
  size_ = layout.unpackSize;
  position_ = 0;
  hasCrc_ = SzBitWithVals_Check(&db.db.FolderCRCs, folderIndex);
  expectedCrc_ = hasCrc_ ? db.db.FolderCRCs.Vals[folderIndex] : 0;
  // The digest is taken from this running value only in Finish.
  crc_ = CRC_INIT_VAL;

  switch (layout.folder.NumCoders) {
    case 1:
      stream_ = MainCoder(layout, archive, 0, 0, &res);
      return res;
    case 2: {
      std::unique_ptr<ByteStream> main = MainCoder(layout, archive, 0, 0, &res);
      if (!main) return res;
      stream_ = MakeBcjDecoder(std::move(main), &res);
      return res;
    }
    // This branch is reached only for four coders, since CheckLayout refuses any other count.
    default: {
      // Coder 2 makes the main stream from packed stream 0, coder 1 the
      // call addresses from stream 2, coder 0 the jump addresses from
      // stream 3; stream 1 is the range coder's, stored as it is.
      std::unique_ptr<ByteStream> jump = MainCoder(layout, archive, 0, 3, &res);
      if (!jump) return res;
      std::unique_ptr<ByteStream> call = MainCoder(layout, archive, 1, 2, &res);
      if (!call) return res;
      std::unique_ptr<ByteStream> main = MainCoder(layout, archive, 2, 0, &res);
      if (!main) return res;
      // Pack stream 1 reaches BCJ2 raw, without a decoder.
      stream_ = MakeBcj2Decoder(std::move(main), std::move(call), std::move(jump),
                                Packed(layout, archive, 1), &res);
      return res;
    }
  }
}

SRes FolderDecoder::Read(Byte* buffer, size_t size) {
  // position_ never passes size_, so the subtraction cannot wrap. For example, with size_ 100 and
  // position_ 90, a request for 20 bytes is refused before any decoding.
  if (!stream_ || size > size_ - position_) return SZ_ERROR_DATA;
  size_t got = 0;
  const SRes res = stream_->Read(buffer, size, &got);
  if (res != SZ_OK) return res;
  if (got != size) return SZ_ERROR_DATA;
  // The CRC covers the bytes in the order they are handed out, only once a full read has
  // succeeded.
  if (hasCrc_) crc_ = CrcUpdate(crc_, buffer, size);
  position_ += size;
  return SZ_OK;
}

SRes FolderDecoder::Finish() {
  // Every byte of the block must have been read before the streams' own end checks and the CRC
  // comparison run.
  if (!stream_ || position_ != size_) return SZ_ERROR_DATA;
  const SRes res = stream_->Finish();
  if (res != SZ_OK) return res;
  if (hasCrc_ && CRC_GET_DIGEST(crc_) != expectedCrc_) return SZ_ERROR_CRC;
  return SZ_OK;
}

}  // namespace seven_zip
