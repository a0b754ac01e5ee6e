// Files by wide path on Windows. Text files store line ends as CR LF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "system/file_io.h"
#include "system/win32/win32_handles.h"

// Each LF becomes CR LF, even one already preceded by CR: "a\r\nb" is stored as "a\r\r\nb". The
// reserve allows about one line end per 16 bytes; more only makes the string grow again.
std::string TextFileBytes(const std::string& text) {
  std::string stored;
  stored.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// On a read error the partial content is dropped and `bytes` keeps its old value; it is swapped in
// only once the whole file has been read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  const win32::FilePtr file(_wfopen(path.c_str(), L"rb"));
  if (!file) return false;
  std::string content;
  char chunk[8192];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  if (std::ferror(file.get())) return false;
  bytes.swap(content);
  return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  win32::FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) return false;
  // An empty `bytes` writes nothing and leaves an empty file.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return false;
  }
  // Closing through release() makes a failure flushing the buffered data show in the result.
  return std::fclose(file.release()) == 0;
}

bool DeleteFileAt(const std::wstring& path) { return DeleteFileW(path.c_str()) != FALSE; }

// Share mode 0 keeps the file from being opened elsewhere while it is written.
std::FILE* CreateNewStdioFile(const std::wstring& path) {
  // CREATE_NEW refuses any name that exists, a reparse point included.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Once this succeeds the descriptor owns the handle, so from here on only _close may release it;
  // before, CloseHandle must.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);  // closes the handle too
  return file;
}

bool WriteWholeFile(const std::wstring& path, const void* bytes, size_t size) {
  win32::FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) return false;
  if (size != 0 && std::fwrite(bytes, 1, size, file.get()) != size) return false;
  return std::fclose(file.release()) == 0;
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// MOVEFILE_COPY_ALLOWED lets a move to another volume go as a copy followed by a delete.
bool ReplaceFileByMove(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) !=
         FALSE;
}

bool MakeFileWritable(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A file that is already writable counts as success; every other attribute is kept.
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != FALSE;
}
