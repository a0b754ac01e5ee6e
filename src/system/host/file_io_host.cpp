// Files by wide path on the host: the path is UTF-8 on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "system/file_io.h"
#include "system/text_convert.h"

namespace {

// Lets FilePtr close its stream with fclose when it goes out of scope.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenFile(const std::wstring& path, const char* mode) {
  return FilePtr(std::fopen(WideToAnsi(path).c_str(), mode));
}

}  // namespace

// The host keeps text bytes unchanged.
std::string TextFileBytes(const std::string& text) { return text; }

bool FileExists(const std::wstring& path) {
  struct stat info;
  return stat(WideToAnsi(path).c_str(), &info) == 0;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  FilePtr file = OpenFile(path, "rb");
  if (!file) return false;
  std::string content;
  char chunk[8192];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  // ferror tells a read failure from the end of the file; `bytes` is left untouched unless the
  // whole read succeeds.
  if (std::ferror(file.get())) return false;
  bytes.swap(content);
  return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  FilePtr file = OpenFile(path, "wb");
  if (!file) return false;
  // An empty content skips fwrite, but "wb" has already cut the file to zero length.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return false;
  }
  // The stream is released before fclose so the deleter cannot close it twice, and so that a
  // failed flush on close is reported.
  return std::fclose(file.release()) == 0;
}

bool DeleteFileAt(const std::wstring& path) { return unlink(WideToAnsi(path).c_str()) == 0; }

std::FILE* CreateNewStdioFile(const std::wstring& path) {
  // O_EXCL fails when the name already exists, and O_NOFOLLOW refuses a symbolic link at the final
  // name.
  const int fd =
      open(WideToAnsi(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd == -1) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  // No FILE owns the descriptor when fdopen fails, so it is closed here.
  if (file == nullptr) close(fd);
  return file;
}

bool WriteWholeFile(const std::wstring& path, const void* bytes, size_t size) {
  FilePtr file = OpenFile(path, "wb");
  if (!file) return false;
  if (size != 0 && std::fwrite(bytes, 1, size, file.get()) != size) return false;
  return std::fclose(file.release()) == 0;
}

bool FolderExists(const std::wstring& path) {
  struct stat info;
  // stat follows links, so a link to a folder counts as a folder.
  return stat(WideToAnsi(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReplaceFileByMove(const std::wstring& from, const std::wstring& to) {
  // rename replaces an existing `to`.
  return std::rename(WideToAnsi(from).c_str(), WideToAnsi(to).c_str()) == 0;
}

bool MakeFileWritable(const std::wstring& path) {
  const std::string name = WideToAnsi(path);
  struct stat info;
  // Adds the owner's write bit to the current mode; stat follows a link, so a link's target is the
  // file changed.
  return stat(name.c_str(), &info) == 0 && chmod(name.c_str(), info.st_mode | S_IWUSR) == 0;
}
