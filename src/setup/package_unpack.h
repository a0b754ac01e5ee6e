// Unpacking a downloaded setup package (package_header.h) into the program
// folder: the 7z archive through memory or, above 500 MiB, through a
// temporary file, then the uninstaller and a copy of the header beside it.
#pragma once
#include <cstdint>
#include <string>

#include "setup/unpack_events.h"
#include "system/read_at_source.h"
#include "system/result_codes.h"

// Archives above this size are copied to a temporary file first.
constexpr uint64_t kUnpackThroughFileAbove = 524288000;  // 500 MiB
// Piece size of that copy.
constexpr size_t kUnpackCopyPieceSize = 10485760;  // 10 MiB

// Unpacks `packagePath` into `programFolder` (made when missing), or, when
// that is null or empty, into the header's folder name below Program Files.
// With `writeUninstaller`, writes the uninstaller bytes as "uninstall.exe"
// and the header as "uninstall.exe.bin" there. Answers S_OK, E_POINTER
// without a package path, E_FAIL otherwise; every failure sets the last
// install error (install_error.h) and reports (2, ...) to `callback`.
HResult UnpackPackage(const wchar_t* packagePath, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled = nullptr);

// The same over the package itself, held open by the caller: the offset word,
// the header, the archive and the uninstaller bytes are all read from
// `package`, never from a file opened by name. `cancelled` (may be empty) is
// asked before each file of the archive is written: true stops there with
// E_ABORT, no failure reported and no uninstaller written.
HResult UnpackPackage(const IReadAtSource& package, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled = nullptr);

// The program folder that the last UnpackPackage settled; empty before.
std::wstring GetProgramFolder();
