// Unpacking a 7z archive into a folder, keeping every entry inside that
// folder. The archive is read through a read-at source; each solid block is
// decoded as a stream and its files are written as the decoder produces
// them, so memory stays bounded (the blocks' dictionaries and a few buffers
// of at most a few MiB) whatever the archive's size. Methods: Copy, LZMA,
// LZMA2, PPMd, Deflate and BZip2, under BCJ or BCJ2 or none.
#pragma once
#include <functional>
#include <string>

#include "system/read_at_source.h"

class MadeEntries;

// Results: 0, the decoder's error numbers (data, memory, CRC, unsupported
// method, read, input cut short, write, archive, not an archive) and the
// refusals below.
enum SevenZipResult : int {
  kSevenZipOk = 0,
  kSevenZipDataError = 1,
  kSevenZipNoMemory = 2,
  kSevenZipCrcError = 3,
  kSevenZipUnsupported = 4,
  kSevenZipParamError = 5,
  kSevenZipInputEof = 6,
  kSevenZipReadError = 8,
  kSevenZipWriteError = 9,
  kSevenZipArchiveError = 16,
  kSevenZipNotArchive = 17,
  // An entry whose name leads outside the folder (see archive_entry_name.h),
  // or a path that would pass through a link: nothing is unpacked.
  kSevenZipUnsafeEntry = 0x7A01,
  // The cancel check answered true before a file was written.
  kSevenZipCancelled = 0x7A02,
};

// Called with the unpacked share in percent (0 to 100) whenever it grows.
using SevenZipProgress = std::function<void(int percent)>;

// Unpacks every entry of `archive` below `folder` (made when missing), with
// full paths; existing files are replaced. Every entry name and every
// block's methods are checked before anything is written (an unsafe name:
// kSevenZipUnsafeEntry; another method: kSevenZipUnsupported). A file whose
// bytes fail to decode or whose CRC does not match is removed again and ends
// the extraction; the files before it stay. `message` says what failed.
// `cancelled` (may be empty) is asked before each file is written: true ends
// the extraction there with kSevenZipCancelled. `made` (may be null, its base
// `folder`) records the folders made and the files written where none was.
int ExtractSevenZipArchive(const IReadAtSource& archive, const std::wstring& folder,
                           const SevenZipProgress& progress, std::string& message,
                           const std::function<bool()>& cancelled = nullptr,
                           MadeEntries* made = nullptr);
