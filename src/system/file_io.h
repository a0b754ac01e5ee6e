// Files opened by wide path: an append-only text file (line ends become CR LF
// on Windows, as with fopen "at") and whole-file helpers.
#pragma once
#include <cstdio>
#include <string>

class AppendFile {
 public:
  explicit AppendFile(const std::wstring& path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  bool WriteText(const std::string& text);

 private:
  FILE* file_ = nullptr;
};

bool FileExists(const std::wstring& path);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool DeleteFileAt(const std::wstring& path);
