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

}  // namespace

std::unique_ptr<HeldFile> HeldFile::OpenForWriting(const std::wstring& path, std::string& error,
                                                   bool make) {
  const std::wstring full = FullPath(path);
  if (full.empty()) {
    error = "the path cannot be resolved";
    return nullptr;
  }
  // Nothing is made through a link planted on the way.
  if (PathHasLinkOnTheWay(full)) {
    error = "a link is on the way";
    return nullptr;
  }
  // Reading shared, writing and deleting not; a reparse point at the name is
  // opened as itself and refused below, never followed. (No DELETE access of
  // its own: readers that share writing but not deleting may still read.)
  const HANDLE handle = CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, make ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemReason("open", GetLastError());
    return nullptr;
  }
  std::unique_ptr<HeldFile> file(new HeldFile(reinterpret_cast<intptr_t>(handle), full));

  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    error = SystemReason("file information", GetLastError());
  } else if ((information.dwFileAttributes &
              (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    error = "the name is a link or a folder";
  } else if (PathHasLinkOnTheWay(full)) {
    // Checked again with the file open: a folder holding an open file cannot
    // be renamed, so no link can be swapped in on the way any more.
    error = "a link is on the way";
  } else if (!SameText(FinalPath(handle), full)) {
    error = "the file opened is not the one named";
  } else {
    return file;
  }
  return nullptr;
}

HeldFile::~HeldFile() { CloseHandle(HandleOf(native_)); }

uint64_t HeldFile::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(native_), &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool HeldFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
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
