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

// Why the held descriptor must not be used for the name `name`, or empty:
// no plain file, a second link, a link on the way, or no longer the file
// named.
std::string Refusal(int descriptor, const std::wstring& path, const std::string& name) {
  struct stat held {};
  struct stat named {};
  if (fstat(descriptor, &held) != 0 || !S_ISREG(held.st_mode)) return "the name is no plain file";
  // A hard link planted at the name would send the writes to its other name.
  if (held.st_nlink > 1) return "the file has more than one link";
  if (PathHasLinkOnTheWay(path)) return "a link is on the way";
  if (lstat(name.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino) {
    return "the file opened is not the one named";
  }
  return std::string();
}

}  // namespace

std::unique_ptr<HeldFile> HeldFile::OpenForWriting(const std::wstring& path, std::string& error,
                                                   bool make, bool /*deletable*/) {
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
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    error = Reason("lock", errno);
  } else {
    error = Refusal(descriptor, path, name);
    if (error.empty()) return file;
  }
  // What this call made is taken away again, wherever it was made.
  struct stat held {};
  struct stat named {};
  if (made && fstat(descriptor, &held) == 0 && lstat(name.c_str(), &named) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    unlink(name.c_str());
  }
  return nullptr;
}

std::unique_ptr<HeldFile> HeldFile::OpenForReading(const std::wstring& path, std::string& error) {
  const std::string name = WideToAnsi(path);
  if (PathHasLinkOnTheWay(path)) {
    error = "a link is on the way";
    return nullptr;
  }
  const int descriptor = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = Reason(errno == ELOOP ? "open (the name is a link)" : "open", errno);
    return nullptr;
  }
  std::unique_ptr<HeldFile> file(new HeldFile(descriptor, path));
  error = Refusal(descriptor, path, name);
  if (!error.empty()) return nullptr;
  return file;
}

bool HeldFile::Delete(std::string& error) {
  // The host cannot delete through a descriptor: the name goes only while it
  // still names the held file.
  const std::string name = WideToAnsi(path_);
  struct stat held {};
  struct stat named {};
  if (fstat(static_cast<int>(native_), &held) != 0 || lstat(name.c_str(), &named) != 0 ||
      named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    error = "the name no longer names the file held";
    return false;
  }
  if (unlink(name.c_str()) != 0) {
    error = Reason("delete", errno);
    return false;
  }
  return true;
}

HeldFile::~HeldFile() { close(static_cast<int>(native_)); }

uint64_t HeldFile::Size() const {
  struct stat info {};
  if (fstat(static_cast<int>(native_), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool HeldFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  // Nothing to read still needs a place inside the file, as every source's.
  if (length == 0) return offset <= Size();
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
