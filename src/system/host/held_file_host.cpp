// The held file on the host: a descriptor opened with O_NOFOLLOW and locked
// with an exclusive flock. The host has no share modes: a process that does
// not ask for the lock may still write through a descriptor of its own, but a
// rename, a delete or a file swapped in at the name leaves the held
// descriptor reading the bytes it held.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/held_file.h"
#include "system/link_guard.h"
#include "system/text_convert.h"

namespace {

std::string Reason(const char* what, int code) {
  return std::string(what) + ": " + std::strerror(code);
}

}  // namespace

std::unique_ptr<HeldFile> HeldFile::OpenForWriting(const std::wstring& path, std::string& error,
                                                   bool make) {
  const std::string name = WideToAnsi(path);
  // Nothing is made through a link planted on the way.
  if (PathHasLinkOnTheWay(path)) {
    error = "a link is on the way";
    return nullptr;
  }
  bool made = make;
  int descriptor =
      make ? open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
  if (!make || (descriptor < 0 && errno == EEXIST)) {
    made = false;
    descriptor = open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  }
  if (descriptor < 0) {
    error = Reason(errno == ELOOP ? "open (the name is a link)" : "open", errno);
    return nullptr;
  }
  std::unique_ptr<HeldFile> file(new HeldFile(descriptor, path));
  struct stat held {};
  struct stat named {};
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    error = Reason("lock", errno);
  } else if (fstat(descriptor, &held) != 0 || !S_ISREG(held.st_mode)) {
    error = "the name is no plain file";
  } else if (PathHasLinkOnTheWay(path)) {
    error = "a link is on the way";
  } else if (lstat(name.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
             named.st_ino != held.st_ino) {
    error = "the file opened is not the one named";
  } else {
    return file;
  }
  if (made && lstat(name.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    unlink(name.c_str());
  }
  return nullptr;
}

HeldFile::~HeldFile() { close(static_cast<int>(native_)); }

uint64_t HeldFile::Size() const {
  struct stat info {};
  if (fstat(static_cast<int>(native_), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool HeldFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  auto* bytes = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t got = pread(static_cast<int>(native_), bytes, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool HeldFile::WriteAt(uint64_t offset, const void* data, size_t length, std::string& error) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t written =
        pwrite(static_cast<int>(native_), bytes, length, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = Reason("write", written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += written;
    offset += static_cast<uint64_t>(written);
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool HeldFile::SetLength(uint64_t length, std::string& error) {
  if (ftruncate(static_cast<int>(native_), static_cast<off_t>(length)) != 0) {
    error = Reason("set length", errno);
    return false;
  }
  return true;
}
