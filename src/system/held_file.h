// A file the elevated setup keeps open from the moment it makes it until it
// has used it: the download target, verified and then unpacked through the
// same handle. Nothing reopens it by name, so what is read is what was
// written and checked.
//
// Windows: the handle shares reading only (no FILE_SHARE_WRITE, no
// FILE_SHARE_DELETE), so no other open may write, rename or delete the file
// while it is held; the file is opened without following a link planted at
// its name (FILE_FLAG_OPEN_REPARSE_POINT), and the handle's own path must be
// the name asked for with no folder on the way a reparse point.
// Host: the descriptor is opened with O_NOFOLLOW and locked with an exclusive
// flock (honoured by processes that ask for the lock: the host has no
// mandatory share modes); a rename or delete of the name leaves the held
// descriptor reading the held bytes, and the name's identity (device and
// inode) and the folders on the way are checked as on Windows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "system/read_at_source.h"

class HeldFile : public IReadAtSource {
 public:
  ~HeldFile() override;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens `path` (an absolute path) for reading and writing, making the file
  // when it is missing (unless `make` is false) and keeping its bytes when it
  // is not. Null, with the
  // reason in `error`, when it cannot be opened, is no plain file, or is
  // reached through a link (the file itself or any folder on the way, checked
  // before the open, so nothing is made through one, and again after it).
  // A name with more than one link (a hard link planted there to some other
  // file) is refused as well. With `deletable` the holder may delete the
  // file through the handle (Delete).
  static std::unique_ptr<HeldFile> OpenForWriting(const std::wstring& path, std::string& error,
                                                  bool make = true, bool deletable = false);
  // Opens the existing plain file `path` for reading only, with the same
  // refusals (a link at the name or on the way, more than one link, no
  // plain file). Others may go on writing it: this is for reading a file
  // the user's processes own without following what they planted.
  static std::unique_ptr<HeldFile> OpenForReading(const std::wstring& path, std::string& error);

  // IReadAtSource: positioned reads through the held handle.
  uint64_t Size() const override;
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;

  // Writes all `length` bytes at `offset`; false (with the system's reason
  // in `error`) when any of them was refused.
  bool WriteAt(uint64_t offset, const void* data, size_t length, std::string& error);
  // Cuts or extends the file to `length` bytes.
  bool SetLength(uint64_t length, std::string& error);

  // Deletes the file held (opened `deletable`) through the handle, never by
  // its name: it is gone when the handle closes. False, with the reason in
  // `error`, when it cannot be.
  bool Delete(std::string& error);

  const std::wstring& Path() const { return path_; }

 private:
  HeldFile(intptr_t native, std::wstring path) : native_(native), path_(std::move(path)) {}

  intptr_t native_;  // the HANDLE on Windows, the descriptor on the host
  std::wstring path_;
};

// Replaces the file at `path` (making it when missing) with `size` bytes,
// written through a held handle: nothing is written through a link at the
// name or on the way, nor through a second name of another file. False,
// with the reason in `error`, when refused or not written.
bool WriteWholeFileHeld(const std::wstring& path, const void* bytes, size_t size,
                        std::string& error);
