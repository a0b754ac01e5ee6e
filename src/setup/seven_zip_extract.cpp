/*
 * Unpacks a 7z archive with the 7z C decoder, which reads a std::istream wrapped as its seek
 * stream behind a look-ahead buffer. The database is opened and every entry name is split and
 * checked first. Then each entry's folders are made one level at a time and its bytes are written.
 * A link in the way stops the run, and progress is a percent of the total file size.
 */
#include "setup/seven_zip_extract.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "setup/archive_entry_name.h"
#include "setup/wide_fs_path.h"
#include "system/folder_tree.h"
#include "system/text_convert.h"

namespace fs = std::filesystem;

namespace {

// A 256 KiB look-ahead buffer sits between the decoder and the file stream.
constexpr size_t kLookBufferSize = size_t(1) << 18;
const ISzAlloc kAlloc = {SzAlloc, SzFree};

// The archive file as the decoder's seekable stream. `vt` comes first, so the
// decoder's pointer to it is a pointer to the whole.
struct SeekStream {
  // This must stay the first member, because StreamOf casts the decoder's vtable pointer back to
  // the whole SeekStream.
  ISeekInStream vt;
  std::istream* file;
};

SeekStream* StreamOf(ISeekInStreamPtr p) {
  return reinterpret_cast<SeekStream*>(const_cast<ISeekInStream*>(p));
}

SRes StreamRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
  std::istream& file = *StreamOf(p)->file;
  file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(*size));
  *size = static_cast<size_t>(file.gcount());
  // The decoder learns how many bytes were read from *size, so a read past the end returns the
  // shorter count.
  if (file.bad()) return SZ_ERROR_READ;
  file.clear();  // a short read at the end is not an error
  return SZ_OK;
}

SRes StreamSeek(ISeekInStreamPtr p, Int64* position, ESzSeek origin) {
  std::istream& file = *StreamOf(p)->file;
  const std::ios_base::seekdir way = origin == SZ_SEEK_SET   ? std::ios_base::beg
                                     : origin == SZ_SEEK_CUR ? std::ios_base::cur
                                                             : std::ios_base::end;
  // Clears the flags left by earlier reads so that only the seek's own result decides; the new
  // position is returned through *position.
  file.clear();
  file.seekg(static_cast<std::streamoff>(*position), way);
  const std::streamoff now = file.tellg();
  if (!file || now < 0) return SZ_ERROR_READ;
  *position = static_cast<Int64>(now);
  return SZ_OK;
}

// Owners of the decoder's allocations.
struct ArchiveDatabase {
  CSzArEx db;
  ArchiveDatabase() { SzArEx_Init(&db); }
  ~ArchiveDatabase() { SzArEx_Free(&db, &kAlloc); }
  ArchiveDatabase(const ArchiveDatabase&) = delete;
  ArchiveDatabase& operator=(const ArchiveDatabase&) = delete;
};

struct DecoderBuffer {
  Byte* data = nullptr;
  // Holds the current unpacked block, which the decoder allocates and may reallocate across calls;
  // it is freed once, when the extraction returns.
  ~DecoderBuffer() { ISzAlloc_Free(&kAlloc, data); }
};

std::wstring EntryName(const CSzArEx& db, UInt32 index) {
  const size_t length = SzArEx_GetFileNameUtf16(&db, index, nullptr);  // with its NUL
  // One extra zero unit lets the surrogate check below read units[i + 1] at the last character.
  std::vector<UInt16> units(length + 1, 0);
  SzArEx_GetFileNameUtf16(&db, index, units.data());
  std::wstring name;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    char32_t code = units[i];
#ifndef _WIN32
    // Four-byte wide characters hold whole code points.
    if (code >= 0xD800 && code <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
#endif
    name.push_back(static_cast<wchar_t>(code));
  }
  return name;
}

// The system layer's check, not std::filesystem's: MinGW's standard library
// reports no junction or symbolic link as one.
bool IsLink(const fs::path& path) { return IsLinkOrJunction(FromFsPath(path)); }

// Makes the first `count` names of `parts` below `base` one at a time, into
// `made`. A link on the way is refused (kSevenZipUnsafeEntry): it could lead
// the files anywhere.
int MakeFolders(const fs::path& base, const std::vector<std::wstring>& parts, size_t count,
                fs::path& made) {
  // On return, `made` is the path reached so far, so a failure message can name the folder where
  // the work stopped.
  made = base;
  for (size_t i = 0; i < count; ++i) {
    made /= ToFsPath(parts[i]);
    if (IsLink(made)) return kSevenZipUnsafeEntry;
    std::error_code error;
    // Existing folders are kept, and only missing ones are created, each after the link check.
    if (fs::is_directory(made, error)) continue;
    if (!fs::create_directory(made, error)) return kSevenZipWriteError;
  }
  return kSevenZipOk;
}

bool WriteEntry(const fs::path& path, const Byte* data, size_t size) {
  std::error_code error;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Only an existing file gets a second try; any other open failure returns false.
  if (!file && fs::exists(path, error)) {
    // A read-only file of an earlier installation is replaced as well.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    file.open(path, std::ios::binary | std::ios::trunc);
  }
  if (!file) return false;
  // A zero-size entry still leaves an empty, truncated file.
  if (size > 0) file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  file.close();
  return !file.fail();
}

}  // namespace

int ExtractSevenZipArchive(const std::wstring& archive, const std::wstring& folder,
                           const SevenZipProgress& progress, std::string& message,
                           const std::function<bool()>& cancelled) {
  // The decoder's CRC table is built once per process, even when extractions run at the same time.
  static std::once_flag crcTable;
  std::call_once(crcTable, [] { CrcGenerateTable(); });

  std::ifstream file(ToFsPath(archive), std::ios::binary);
  if (!file) {
    message = "Can not open archive : " + WideToOem(archive);
    return kSevenZipReadError;
  }
  SeekStream stream{{StreamRead, StreamSeek}, &file};

  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  std::unique_ptr<Byte[]> lookBuffer(new Byte[kLookBufferSize]);
  look.buf = lookBuffer.get();
  look.bufSize = kLookBufferSize;
  look.realStream = &stream.vt;
  LookToRead2_INIT(&look);

  ArchiveDatabase archiveDb;
  CSzArEx& db = archiveDb.db;
  SRes res = SzArEx_Open(&db, &look.vt, &kAlloc, &kAlloc);
  if (res != SZ_OK) {
    message = "Can not read archive : " + WideToOem(archive);
    // The decoder's own result code is returned, and its values match SevenZipResult's numbered
    // values.
    return res;
  }

  // Every name is checked before the first byte is written.
  std::vector<std::vector<std::wstring>> entryParts(db.NumFiles);
  uint64_t total = 0;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    const std::wstring name = EntryName(db, i);
    if (!SplitArchiveEntryName(name, entryParts[i])) {
      message = "Unsafe path in archive : " + WideToOem(name);
      return kSevenZipUnsafeEntry;
    }
    // Only file sizes count toward the total used for the percent.
    if (!SzArEx_IsDir(&db, i)) total += SzArEx_GetFileSize(&db, i);
  }

  const fs::path base = ToFsPath(folder);
  std::error_code error;
  fs::create_directories(base, error);
  if (!fs::is_directory(base, error)) {
    message = "Can not create folder : " + WideToOem(folder);
    return kSevenZipWriteError;
  }

  // All ones marks that no block is cached yet; SzArEx_Extract then reuses the unpacked block for
  // later entries of the same solid block.
  UInt32 blockIndex = 0xFFFFFFFF;
  DecoderBuffer block;
  size_t blockSize = 0;
  uint64_t done = 0;
  int reported = -1;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    if (cancelled && cancelled()) {
      message = "Cancelled";
      return kSevenZipCancelled;
    }
    const std::vector<std::wstring>& parts = entryParts[i];
    const bool isDir = SzArEx_IsDir(&db, i);
    fs::path target;
    // A file makes only its parent folders: for "bin/tools/a.exe" the parts are bin, tools and
    // a.exe, so two folders are made. A folder entry makes all of its parts.
    const int made = MakeFolders(base, parts, isDir ? parts.size() : parts.size() - 1, target);
    if (made != kSevenZipOk) {
      message = (made == kSevenZipUnsafeEntry ? "Link in the way : " : "Can not create folder : ") +
                WideToOem(FromFsPath(target));
      return made;
    }
    if (isDir) continue;
    size_t offset = 0;
    size_t size = 0;
    res = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &block.data, &blockSize, &offset, &size,
                         &kAlloc, &kAlloc);
    target /= ToFsPath(parts.back());
    if (res != SZ_OK) {
      message = "Can not unpack : " + WideToOem(FromFsPath(target));
      return res;
    }
    // The file name itself is checked as well, so a link already standing at the target is not
    // written through.
    if (IsLink(target)) {
      message = "Link in the way : " + WideToOem(FromFsPath(target));
      return kSevenZipUnsafeEntry;
    }
    if (!WriteEntry(target, block.data + offset, size)) {
      message = "Can not write : " + WideToOem(FromFsPath(target));
      return kSevenZipWriteError;
    }
    done += size;
    // E.g. 150 of 400 total bytes gives 37, and an archive with zero total bytes counts as 100.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent != reported && progress) progress(percent);
    reported = percent;
  }
  // Makes sure a final 100 arrives, including when no file entry was written.
  if (reported != 100 && progress) progress(100);
  return kSevenZipOk;
}
