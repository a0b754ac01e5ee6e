// Files by wide path on Windows. The append-only file is opened in text mode
// ("at"), so line ends are stored as CR LF.
#include <windows.h>

#include <cstdio>

#include "system/file_io.h"
#include "system/win32/win32_handles.h"

AppendFile::AppendFile(const std::wstring& path) : file_(_wfopen(path.c_str(), L"at")) {}

AppendFile::~AppendFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool AppendFile::WriteText(const std::string& text) {
  if (file_ == nullptr) return false;
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return false;
  }
  return std::fclose(file.release()) == 0;
}

bool DeleteFileAt(const std::wstring& path) { return DeleteFileW(path.c_str()) != FALSE; }
