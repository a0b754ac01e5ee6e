// The held file on Windows: one handle that shares reading only, opened
// without following a reparse point at the file's name, its own final path
// checked against the name asked for.
#include <windows.h>

#include <string>
#include <vector>

#include "system/held_file.h"
#include "system/link_guard.h"
#include "system/text_convert.h"

namespace {

HANDLE HandleOf(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// Pieces of at most 1 GiB per ReadFile or WriteFile call.
constexpr DWORD kMaxPiece = DWORD(1) << 30;

std::string SystemReason(const char* what, DWORD code) {
  return std::string(what) + " (system error " + std::to_string(code) + ")";
}

// The DOS form of a final path: "\\?\C:\a" is "C:\a", "\\?\UNC\s\x" is "\\s\x".
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed + 1, buffer.data(), nullptr);
  if (length == 0 || length > needed) return std::wstring();
  return std::wstring(buffer.data(), length);
}

std::wstring FinalPath(HANDLE handle) {
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), needed + 1, flags);
  if (length == 0 || length > needed) return std::wstring();
  return WithoutLongPrefix(std::wstring(buffer.data(), length));
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Why the handle opened for `full` must not be used, or empty: a link or
// folder at the name, a second link, a link on the way, or another file
// than the one named.
std::string Refusal(HANDLE handle, const std::wstring& full) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return SystemReason("file information", GetLastError());
  }
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
      0) {
    return "the name is a link or a folder";
  }
  // A hard link planted at the name would send the writes to its other name.
  if (information.nNumberOfLinks > 1) return "the file has more than one link";
  // Checked again with the file open: a folder holding an open file cannot
  // be renamed, so no link can be swapped in on the way any more.
  if (PathHasLinkOnTheWay(full)) return "a link is on the way";
  if (!SameText(FinalPath(handle), full)) return "the file opened is not the one named";
  return std::string();
}

bool DeleteThroughHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

// The file's identity: its volume and its index there.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION other{};
  return GetFileInformationByHandle(b, &other) &&
         a.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         a.nFileIndexHigh == other.nFileIndexHigh && a.nFileIndexLow == other.nFileIndexLow;
}

constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// Makes `full` (which must not exist) with DELETE access as well, so that a
// file the checks refuse is deleted again through this handle, wherever a
// link swapped in on the way put it. INVALID_HANDLE_VALUE with `exists` set
// when there is a file (or a link) at the name already.
HANDLE MakeChecked(const std::wstring& full, std::string& error, DWORD access, DWORD share,
                   bool& exists) {
  exists = false;
  const HANDLE made =
      CreateFileW(full.c_str(), access | DELETE, share, nullptr, CREATE_NEW, kOpenFlags, nullptr);
  if (made == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = SystemReason("open", code);
    return INVALID_HANDLE_VALUE;
  }
  error = Refusal(made, full);
  if (!error.empty()) {
    DeleteThroughHandle(made);
    CloseHandle(made);
    return INVALID_HANDLE_VALUE;
  }
  if ((access & DELETE) != 0) return made;
  // Held without DELETE from here on, as asked (a handle with it would lock
  // out readers that share writing but not deleting): let go and opened
  // again, it must be the very file made and checked, and is checked again.
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(made, &identity) != FALSE;
  CloseHandle(made);
  const HANDLE again =
      CreateFileW(full.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  if (again == INVALID_HANDLE_VALUE) {
    error = SystemReason("open", GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  error = Refusal(again, full);
  if (error.empty() && !(known && SameFile(identity, again))) {
    error = "the file opened is not the one made";
  }
  if (error.empty()) return again;
  CloseHandle(again);
  return INVALID_HANDLE_VALUE;
}

// Opens `path` without following a link at the name and checks the handle:
// INVALID_HANDLE_VALUE, with the reason in `error`, when refused. With
// OPEN_ALWAYS a missing file is made (MakeChecked): one the checks refuse is
// deleted again. `full` is the full path opened.
HANDLE OpenChecked(const std::wstring& path, std::string& error, DWORD access, DWORD share,
                   DWORD disposition, std::wstring& full) {
  full = FullPath(path);
  if (full.empty()) {
    error = "the path cannot be resolved";
    return INVALID_HANDLE_VALUE;
  }
  // Nothing is made through a link planted on the way.
  if (PathHasLinkOnTheWay(full)) {
    error = "a link is on the way";
    return INVALID_HANDLE_VALUE;
  }
  if (disposition == OPEN_ALWAYS) {
    bool exists = false;
    const HANDLE made = MakeChecked(full, error, access, share, exists);
    if (made != INVALID_HANDLE_VALUE || !exists) return made;
  }
  // A reparse point at the name is opened as itself and refused below,
  // never followed.
  const HANDLE handle =
      CreateFileW(full.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemReason("open", GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  error = Refusal(handle, full);
  if (error.empty()) return handle;
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<HeldFile> HeldFile::OpenForWriting(const std::wstring& path, std::string& error,
                                                   bool make, bool deletable) {
  // Reading shared, writing and deleting not. (DELETE access only when asked
  // for: readers that share writing but not deleting may then still read.)
  const DWORD access = GENERIC_READ | GENERIC_WRITE | (deletable ? DELETE : 0);
  std::wstring full;
  const HANDLE handle =
      OpenChecked(path, error, access, FILE_SHARE_READ, make ? OPEN_ALWAYS : OPEN_EXISTING, full);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<HeldFile>(new HeldFile(reinterpret_cast<intptr_t>(handle), full));
}

std::unique_ptr<HeldFile> HeldFile::OpenForReading(const std::wstring& path, std::string& error) {
  // Others may keep writing (the log's own holder among them); nobody may
  // rename or delete it while it is read.
  std::wstring full;
  const HANDLE handle = OpenChecked(path, error, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, full);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<HeldFile>(new HeldFile(reinterpret_cast<intptr_t>(handle), full));
}

bool HeldFile::Delete(std::string& error) {
  if (!DeleteThroughHandle(HandleOf(native_))) {
    error = SystemReason("delete", GetLastError());
    return false;
  }
  return true;
}

HeldFile::~HeldFile() { CloseHandle(HandleOf(native_)); }

uint64_t HeldFile::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(native_), &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool HeldFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  // Nothing to read still needs a place inside the file, as every source's.
  if (length == 0) return offset <= Size();
  auto* bytes = static_cast<char*>(buffer);
  while (length > 0) {
    const DWORD piece = length < kMaxPiece ? static_cast<DWORD>(length) : kMaxPiece;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(HandleOf(native_), bytes, piece, &got, &at) || got == 0) return false;
    bytes += got;
    offset += got;
    length -= got;
  }
  return true;
}

bool HeldFile::WriteAt(uint64_t offset, const void* data, size_t length, std::string& error) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const DWORD piece = length < kMaxPiece ? static_cast<DWORD>(length) : kMaxPiece;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(HandleOf(native_), bytes, piece, &written, &at) || written == 0) {
      error = SystemReason("write", GetLastError());
      return false;
    }
    bytes += written;
    offset += written;
    length -= written;
  }
  return true;
}

bool HeldFile::SetLength(uint64_t length, std::string& error) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(HandleOf(native_), FileEndOfFileInfo, &end, sizeof end)) {
    error = SystemReason("set length", GetLastError());
    return false;
  }
  return true;
}
