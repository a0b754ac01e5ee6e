// Unpacking a 7z archive into a folder with the 7z C decoder, keeping every
// entry inside that folder.
#pragma once
#include <functional>
#include <string>

// Results: 0, the decoder's error numbers (data, memory, CRC, unsupported
// method, read, write, archive, not an archive) and the refusals below.
enum SevenZipResult : int {
  kSevenZipOk = 0,
  kSevenZipDataError = 1,
  kSevenZipNoMemory = 2,
  kSevenZipCrcError = 3,
  kSevenZipUnsupported = 4,
  kSevenZipParamError = 5,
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
// full paths; existing files are replaced. Every entry name is checked before
// anything is written. `message` says what failed. `cancelled` (may be empty)
// is asked before each file is written: true ends the extraction there with
// kSevenZipCancelled.
int ExtractSevenZipArchive(const std::wstring& archive, const std::wstring& folder,
                           const SevenZipProgress& progress, std::string& message,
                           const std::function<bool()>& cancelled = nullptr);
