// Unpacking a downloaded setup package (package_header.h) into the program
// folder: the 7z archive, then the uninstaller and a copy of the header
// beside it. Everything is read through one source of the package: the
// header, the archive (a window of the package, streamed by the extractor,
// never copied) and the uninstaller bytes.
#pragma once
#include <cstdint>
#include <string>

#include "install/unpack_events.h"
#include "system/read_at_source.h"
#include "system/result_codes.h"

// Archives above this size take the file path's log lines, smaller ones the
// memory path's; both read the archive in place.
constexpr uint64_t kUnpackThroughFileAbove = 524288000;  // 500 MiB

// Unpacks `package` into `programFolder` (made when missing), or, when that
// is null or empty, into the header's folder name below Program Files. With
// `writeUninstaller`, writes the uninstaller bytes as "uninstall.exe" and
// the header as "uninstall.exe.bin" there. Answers S_OK or E_FAIL; every
// failure sets the last install error (install_error.h) and reports (2, ...)
// to `callback`. `removeTemp` is kept for the callers: nothing temporary is
// made any more. `cancelled` (may be empty) is asked before each file of the
// archive is written: true stops there with E_ABORT, no failure reported and
// no uninstaller written.
HResult UnpackPackage(const IReadAtSource& package, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled = nullptr);

// The same for the package file at `packagePath`, opened for reading (the
// tools' and tests' way): E_POINTER without a path; an unopenable file sets
// the open's C run-time error number.
HResult UnpackPackage(const wchar_t* packagePath, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled = nullptr);

// The program folder that the last UnpackPackage settled; empty before.
std::wstring GetProgramFolder();
