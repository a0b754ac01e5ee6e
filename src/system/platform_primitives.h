// The small operating-system calls beneath the system queries. The portable
// code (version rules, fallback chains, folder composition, formatting) is
// written over these; system/win32/ implements them with the real Windows
// calls, system/host/ with the machine-root stand-in. Exactly one of the two
// is linked. Not for use outside src/system.
#pragma once
#include <cstdint>
#include <string>

#include "system/windows_version.h"

namespace platform {

// RtlGetNtVersionNumbers from ntdll.dll. False when the library or the
// function is missing. The build number is returned as the call gives it,
// flag bits above the low 16 bits included.
bool NtVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build);

// GetVersionExW with an OSVERSIONINFOEXW whose size field is the extended
// size (`extendedSize`) or the plain OSVERSIONINFOW size. False when the call
// fails; the outputs are then untouched.
bool VersionEx(bool extendedSize, uint32_t& major, uint32_t& minor, uint32_t& build);

// NetWkstaGetInfo level 100 of the local machine (buffer freed inside).
bool WorkstationVersion(uint32_t& major, uint32_t& minor);

// GetNativeSystemInfo when kernel32 exports it, otherwise GetSystemInfo.
void NativeSystemInfoOf(NativeSystemInfo& info);

// The shell folders read with SHGetSpecialFolderLocation and
// SHGetPathFromIDListW.
enum class ShellFolder { kDesktop, kPrograms, kCommonPrograms, kAppData };
bool ShellFolderPath(ShellFolder folder, std::wstring& path);

// The user's Documents folder (SHGetFolderPathW, CSIDL_PERSONAL, current path).
bool DocumentsFolderPath(std::wstring& path);

// The Program Files folder of CSIDL_PROGRAM_FILES, without creating it. For a
// 32-bit process on 64-bit Windows this is the 32-bit Program Files folder.
bool ProgramFilesFolderPath(std::wstring& path);

// Appends `more` to `path` as PathAppendW does. False, with `path` untouched,
// when the platform cannot join them (on Windows: the result would not fit
// in MAX_PATH).
bool AppendPath(std::wstring& path, const std::wstring& more);

// Makes one folder (CreateDirectoryW); its parent must exist.
bool MakeOneDirectory(const std::wstring& path);

// Makes one folder (its parent must exist) with the program folder's own
// protected access list: administrators and SYSTEM full control, users read
// and execute, nothing inherited from the folders above. False when it
// exists already (left as it is) or cannot be made.
bool MakeProtectedDirectory(const std::wstring& path);

// True when someone other than the administrators and the system may write
// in the existing folder `path` or change who may (its owner among them),
// and when that cannot be read.
bool FolderWritableByOthers(const std::wstring& path);

// Total free bytes of the volume of the drive `driveLetter`, not the caller's
// quota (GetDiskFreeSpaceExA of "X:\").
bool DiskFreeBytes(wchar_t driveLetter, uint64_t& bytes);

}  // namespace platform
