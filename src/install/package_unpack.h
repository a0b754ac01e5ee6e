// Unpacking a downloaded setup package (package_header.h) into the program
// folder: the 7z archive, then the uninstaller and a copy of the header
// beside it. Everything is read through one source of the package: the
// header, the archive (a window of the package, streamed by the extractor,
// never copied) and the uninstaller bytes.
#pragma once
#include <cstdint>
#include <string>

#include "install/install_error.h"
#include "install/unpack_events.h"
#include "system/read_at_source.h"
#include "system/result_codes.h"

class MadeEntries;

// Archives above this size take the file path's log lines, smaller ones the
// memory path's; both read the archive in place.
constexpr uint64_t kUnpackThroughFileAbove = 524288000;  // 500 MiB

// Reported as an archiver error (101, this) after the extractor's own when an
// archive of up to kUnpackThroughFileAbove bytes could not be unpacked.
constexpr int kArchiveNotUnpackedError = 263;

// What one unpacking did.
struct UnpackResult {
  HResult code = kS_OK;         // S_OK, E_FAIL or E_ABORT (cancelled)
  int error = kInstallNoError;  // set by every failure (install_error.h)
  std::wstring programFolder;   // the folder it settled; empty when it failed before
};

// Unpacks `package` into `programFolder` (made when missing), or, when that
// is null or empty, into the header's folder name below Program Files. With
// `writeUninstaller`, writes the uninstaller bytes as "uninstall.exe" and
// the header as "uninstall.exe.bin" there. Answers S_OK or E_FAIL; every
// failure names its install error in the result and reports (2, ...) to
// `callback`; the archive's progress goes to it as (100, percent) and an
// extraction error as (101, code). `cancelled` (may be empty) is asked before each file of the
// archive is written: true stops there with E_ABORT, no failure reported and
// no uninstaller written. `made` (may be null, its base the program folder)
// records the folders and files the unpacking made where none was.
UnpackResult UnpackPackage(const IReadAtSource& package, const UnpackCallback& callback,
                           const wchar_t* programFolder, bool writeUninstaller,
                           const UnpackCancelCheck& cancelled = nullptr,
                           MadeEntries* made = nullptr);
