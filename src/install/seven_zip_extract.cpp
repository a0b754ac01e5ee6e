/*
 * Extracts a 7z archive, read through IReadAtSource, into a folder. ExtractSevenZipArchive wraps
 * the source as the header reader's seekable stream and opens the database. CheckArchive then
 * checks every entry name and every block's methods before anything is written. WriteEntries walks
 * the files in archive order and reaches their folders through HeldFolderChain. Extraction streams
 * each file from the current block's FolderDecoder into an EntryFile, which takes the target's
 * place only when whole and CRC-correct. A ProgressShare, held by reference, turns the bytes
 * written into percent for the callback.
 */
#include "install/seven_zip_extract.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "install/archive_entry_name.h"
#include "install/child_path.h"
#include "install/held_folder_chain.h"
#include "install/made_entries.h"
#include "install/seven_zip_folder.h"
#include "system/file_io.h"
#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/text_convert.h"

namespace {

// The header reader's read-ahead buffer, 256 KiB.
constexpr size_t kLookBufferSize = size_t(1) << 18;
// The pieces in which a file's bytes go from the decoder to the disk.
constexpr size_t kWritePiece = size_t(1) << 20;
// The same allocator serves the database and its temporary allocations, and ArchiveDatabase frees
// with it.
const ISzAlloc kAlloc = {SzAlloc, SzFree};

// The archive as the header reader's seekable stream. `vt` comes first, so
// the reader's pointer to it is a pointer to the whole.
struct SeekStream {
  ISeekInStream vt;
  const IReadAtSource* source;
  uint64_t position;
};

// The cast holds only while `vt` stays the first member of SeekStream; the const is dropped
// because the reader passes a pointer to const.
SeekStream* StreamOf(ISeekInStreamPtr p) {
  return reinterpret_cast<SeekStream*>(const_cast<ISeekInStream*>(p));
}

SRes StreamRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
  SeekStream& stream = *StreamOf(p);
  const uint64_t total = stream.source->Size();
  // Reads are clipped at the source's end. Example: size 100, position 90, 32 asked gives 10; at
  // or past the end the count is zero with SZ_OK, which the reader takes as the end.
  const uint64_t left = stream.position < total ? total - stream.position : 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(*size, left));
  *size = 0;
  if (count > 0 && !stream.source->ReadAt(stream.position, buffer, count)) return SZ_ERROR_READ;
  stream.position += count;
  *size = count;  // a short read at the end is not an error
  return SZ_OK;
}

SRes StreamSeek(ISeekInStreamPtr p, Int64* position, ESzSeek origin) {
  SeekStream& stream = *StreamOf(p);
  // For SZ_SEEK_END the base is the source size. A negative result is refused, while a position
  // past the end is kept and later reads zero bytes.
  const Int64 base = origin == SZ_SEEK_SET   ? 0
                     : origin == SZ_SEEK_CUR ? static_cast<Int64>(stream.position)
                                             : static_cast<Int64>(stream.source->Size());
  const Int64 now = base + *position;
  if (now < 0) return SZ_ERROR_READ;
  stream.position = static_cast<uint64_t>(now);
  *position = now;
  return SZ_OK;
}

// Owners of the decoder's allocations.
struct ArchiveDatabase {
  CSzArEx db;
  // Init in the constructor and Free in the destructor cover every return after this, including a
  // failed SzArEx_Open. Copying is deleted, so the free runs once.
  ArchiveDatabase() { SzArEx_Init(&db); }
  ~ArchiveDatabase() { SzArEx_Free(&db, &kAlloc); }
  ArchiveDatabase(const ArchiveDatabase&) = delete;
  ArchiveDatabase& operator=(const ArchiveDatabase&) = delete;
};

std::wstring EntryName(const CSzArEx& db, UInt32 index) {
  // A call with a null buffer gives the length in UTF-16 units, terminator included. The extra
  // zero unit lets units[i + 1] be read when a high surrogate is the last unit.
  const size_t length = SzArEx_GetFileNameUtf16(&db, index, nullptr);  // with its NUL
  std::vector<UInt16> units(length + 1, 0);
  SzArEx_GetFileNameUtf16(&db, index, units.data());
  std::wstring name;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    char32_t code = units[i];
#ifndef _WIN32
    // Four-byte wide characters hold whole code points.
    if (code >= 0xD800 && code <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate
      // without a low one is kept as it is.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
#endif
    name.push_back(static_cast<wchar_t>(code));
  }
  return name;
}

// The file being written: filled piece by piece under a name of its own
// beside the target, and put in the target's place (an earlier
// installation's file, read-only too, is replaced) only when it is whole and
// its bytes are right; otherwise removed, and an earlier file stays.
class EntryFile {
 public:
  // The part file lies beside the target, so the final move stays within one folder.
  explicit EntryFile(std::wstring path) : path_(std::move(path)), part_(path_ + L".orvane-part") {}
  // Unless Close succeeded or Discard ran, the destructor removes the part file, so every early
  // return in WriteFile cleans up.
  ~EntryFile() {
    if (!done_) Discard();
  }

  bool Open() {
    // A leftover part file from an interrupted run is removed before the new one is created.
    DeleteFileAt(part_);
    file_.reset(CreateNewStdioFile(part_));
    return file_ != nullptr;
  }
  bool Write(const Byte* data, size_t size) {
    // failed_ is sticky: after one short write, later writes and Close report failure too.
    if (!file_ || std::fwrite(data, 1, size, file_.get()) != size) failed_ = true;
    return !failed_;
  }
  bool Close() {
    // release() hands the FILE to fclose, so the deleter never closes it a second time; the file
    // is closed even after a failed write.
    if (!file_ || std::fclose(file_.release()) != 0 || failed_) return false;
    bool moved = ReplaceFileByMove(part_, path_);
    // The retry runs only when a file is at the target. If it fails again, the part file remains
    // until the destructor deletes it.
    if (!moved && FileExists(path_)) {
      // Windows replaces no read-only file.
      MakeFileWritable(path_);
      moved = ReplaceFileByMove(part_, path_);
    }
    if (!moved) return false;
    done_ = true;
    return true;
  }
  void Discard() {
    file_.reset();
    DeleteFileAt(part_);
    done_ = true;
  }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::wstring path_;
  std::wstring part_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool failed_ = false;
  bool done_ = false;
};

// Progress in percent of the bytes to unpack, reported whenever it grows.
class ProgressShare {
 public:
  ProgressShare(const SevenZipProgress& progress, uint64_t total)
      : progress_(progress), total_(total) {}
  void Add(uint64_t count) {
    done_ += count;
    // Integer division rounds down: total 3000 and done 1500 give 50. An empty total reports 100
    // at once.
    const int percent = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
    // reported_ starts at -1, so the first Add always reports.
    if (percent != reported_ && progress_) progress_(percent);
    reported_ = percent;
  }
  void End() {
    // A final 100 is sent even when nothing was added or rounding stopped short, but never twice.
    if (reported_ != 100 && progress_) progress_(100);
    reported_ = 100;
  }

 private:
  // Held by reference; in ExtractSevenZipArchive the caller's function outlives the share.
  const SevenZipProgress& progress_;
  uint64_t total_;
  uint64_t done_ = 0;
  int reported_ = -1;
};

// Keeps one block decoder open across consecutive files of a block, because the block is decoded
// only forward from its start.
class Extraction {
 public:
  Extraction(const IReadAtSource& archive, const CSzArEx& db, ProgressShare& progress,
             std::string& message)
      : archive_(archive), db_(db), progress_(progress), message_(message) {}

  // Writes file `index` to `target`, its bytes decoded from its block.
  int WriteFile(UInt32 index, const std::wstring& target);
  // Ends the block being read (all of it read, its streams and CRC sound).
  int FinishBlock();

 private:
  // The message is a prefix plus the target in OEM text; the code passes through unchanged, so a
  // decoder's SRes becomes the result.
  int Failed(int code, const char* what, const std::wstring& target) {
    message_ = what + WideToOem(target);
    return code;
  }

  const IReadAtSource& archive_;
  const CSzArEx& db_;
  ProgressShare& progress_;
  std::string& message_;
  seven_zip::FolderDecoder decoder_;
  // UINT32_MAX means no block is open; FileToFolder uses the same value for a file with no data.
  UInt32 block_ = UINT32_MAX;
  std::unique_ptr<Byte[]> piece_;
};

int Extraction::WriteFile(UInt32 index, const std::wstring& target) {
  const UInt32 block = db_.FileToFolder[index];
  const uint64_t size = SzArEx_GetFileSize(&db_, index);
  // The previous block is finished before a new one opens, so its end errors are reported first.
  if (block != UINT32_MAX && block != block_) {
    const int finished = FinishBlock();
    if (finished != kSevenZipOk) return finished;
    const SRes opened = decoder_.Open(db_, block, archive_);
    if (opened != SZ_OK) return Failed(opened, "Can not unpack : ", target);
    block_ = block;
  }
  if (block != UINT32_MAX) {
    // Files lie in their block one after another, in the order of the list.
    const uint64_t offset =
        db_.UnpackPositions[index] - db_.UnpackPositions[db_.FolderToFile[block]];
    if (offset != decoder_.Position())
      return Failed(kSevenZipArchiveError, "Can not unpack : ", target);
  } else if (size != 0) {
    return Failed(kSevenZipArchiveError, "Can not unpack : ", target);
  }
  if (!piece_) {
    // One 1 MiB piece is allocated on first use and reused for every file.
    piece_.reset(new (std::nothrow) Byte[kWritePiece]);
    if (!piece_) return Failed(kSevenZipNoMemory, "Can not unpack : ", target);
  }

  // Created only after the checks above, so an earlier failure leaves no part file behind.
  EntryFile file(target);
  if (!file.Open()) return Failed(kSevenZipWriteError, "Can not write : ", target);
  UInt32 crc = CRC_INIT_VAL;
  for (uint64_t left = size; left > 0;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, kWritePiece));
    const SRes res = decoder_.Read(piece_.get(), count);
    if (res != SZ_OK) return Failed(res, "Can not unpack : ", target);
    crc = CrcUpdate(crc, piece_.get(), count);
    if (!file.Write(piece_.get(), count))
      return Failed(kSevenZipWriteError, "Can not write : ", target);
    left -= count;
    progress_.Add(count);
  }
  // Only files with a stored CRC are checked. On a mismatch the return comes before Close, so the
  // destructor removes the part file and an earlier target stays.
  if (SzBitWithVals_Check(&db_.CRCs, index) && CRC_GET_DIGEST(crc) != db_.CRCs.Vals[index]) {
    return Failed(kSevenZipCrcError, "CRC error : ", target);
  }
  if (!file.Close()) return Failed(kSevenZipWriteError, "Can not write : ", target);
  return kSevenZipOk;
}

int Extraction::FinishBlock() {
  if (block_ == UINT32_MAX) return kSevenZipOk;
  const SRes res = decoder_.Finish();
  const UInt32 block = block_;
  // block_ is cleared before the result is looked at, so a failed block is never finished twice.
  block_ = UINT32_MAX;
  if (res != SZ_OK) {
    message_ = "Can not unpack : block " + std::to_string(block);
    return res;
  }
  return kSevenZipOk;
}

// Every name and every block's methods are checked before the first byte
// is written; `total` is the bytes of all files.
int CheckArchive(const CSzArEx& db, uint64_t archiveSize,
                 std::vector<std::vector<std::wstring>>& entryParts, uint64_t& total,
                 std::string& message) {
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    const std::wstring name = EntryName(db, i);
    // entryParts must already hold NumFiles vectors; each is filled by index.
    if (!SplitArchiveEntryName(name, entryParts[i])) {
      message = "Unsafe path in archive : " + WideToOem(name);
      return kSevenZipUnsafeEntry;
    }
    // Only files count toward `total`, matching the bytes WriteFile later adds to the progress.
    if (!SzArEx_IsDir(&db, i)) total += SzArEx_GetFileSize(&db, i);
  }
  for (UInt32 block = 0; block < db.db.NumFolders; ++block) {
    const SRes checked = seven_zip::CheckFolder(db, block, archiveSize);
    if (checked != SZ_OK) {
      // Only SZ_ERROR_UNSUPPORTED gets its own message; the SRes itself is returned as the result.
      message = checked == SZ_ERROR_UNSUPPORTED ? "Unsupported method in archive"
                                                : "Can not read archive";
      return checked;
    }
  }
  return kSevenZipOk;
}

// Writes the entries below `base` in the archive's order, asking
// `cancelled` before each; `record` (may be null) notes what they made.
int WriteEntries(const IReadAtSource& archive, const CSzArEx& db,
                 const std::vector<std::vector<std::wstring>>& entryParts, const std::wstring& base,
                 ProgressShare& share, std::string& message, const std::function<bool()>& cancelled,
                 MadeEntries* record) {
  Extraction extraction(archive, db, share, message);
  HeldFolderChain folders(base, record);
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    if (cancelled && cancelled()) {
      message = "Cancelled";
      return kSevenZipCancelled;
    }
    const std::vector<std::wstring>& parts = entryParts[i];
    const bool isDir = SzArEx_IsDir(&db, i);
    std::wstring target;
    const HeldFolderChain::Result made =
        folders.Reach(parts, isDir ? parts.size() : parts.size() - 1, target);
    if (made != HeldFolderChain::Result::kOk) {
      const bool link = made == HeldFolderChain::Result::kLinkInTheWay;
      message = (link ? "Link in the way : " : "Can not create folder : ") + WideToOem(target);
      return link ? kSevenZipUnsafeEntry : kSevenZipWriteError;
    }
    if (isDir) continue;
    target = ChildPath(target, parts.back());
    // A link or junction at the file's own place is refused rather than written through.
    if (IsLinkOrJunction(target)) {
      message = "Link in the way : " + WideToOem(target);
      return kSevenZipUnsafeEntry;
    }
    // Taken before writing, so only files this extraction newly made are recorded, never
    // overwritten ones.
    const bool wasThere = FileExists(target) || IsLinkOrJunction(target);
    const int written = extraction.WriteFile(i, target);
    if (written != kSevenZipOk) return written;
    if (!wasThere && record != nullptr) record->Add(parts);
  }
  // The last open block is finished after the loop, so its end checks also cover the final files.
  return extraction.FinishBlock();
}

}  // namespace

int ExtractSevenZipArchive(const IReadAtSource& archive, const std::wstring& folder,
                           const SevenZipProgress& progress, std::string& message,
                           const std::function<bool()>& cancelled, MadeEntries* made) {
  static std::once_flag crcTable;
  // The CRC table is built once per process, even when extractions run at the same time.
  std::call_once(crcTable, [] { CrcGenerateTable(); });

  SeekStream stream{{StreamRead, StreamSeek}, &archive, 0};
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  std::unique_ptr<Byte[]> lookBuffer(new (std::nothrow) Byte[kLookBufferSize]);
  if (!lookBuffer) {
    message = "Can not read archive : out of memory";
    return kSevenZipNoMemory;
  }
  look.buf = lookBuffer.get();
  look.bufSize = kLookBufferSize;
  look.realStream = &stream.vt;
  // Resets the buffer positions so the first read fills the buffer from the stream.
  LookToRead2_INIT(&look);

  ArchiveDatabase archiveDb;
  CSzArEx& db = archiveDb.db;
  const SRes opened = SzArEx_Open(&db, &look.vt, &kAlloc, &kAlloc);
  if (opened != SZ_OK) {
    message = "Can not read archive";
    return opened;
  }

  // Sized by NumFiles so CheckArchive can fill each entry's parts by index.
  std::vector<std::vector<std::wstring>> entryParts(db.NumFiles);
  uint64_t total = 0;
  const int checked = CheckArchive(db, archive.Size(), entryParts, total, message);
  if (checked != kSevenZipOk) return checked;

  // The output folder is made only after every check has passed. The chain's own result is
  // ignored, and FolderExists decides.
  CreateDirectoryChain(folder);
  if (!FolderExists(folder)) {
    message = "Can not create folder : " + WideToOem(folder);
    return kSevenZipWriteError;
  }

  ProgressShare share(progress, total);
  const int written =
      WriteEntries(archive, db, entryParts, folder, share, message, cancelled, made);
  if (written != kSevenZipOk) return written;
  // End runs only on success, so a failed extraction never reports 100.
  share.End();
  return kSevenZipOk;
}
