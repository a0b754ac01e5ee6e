// A folder the elevated setup makes files in, held open while it does so.
//
// Windows: a handle to the folder itself (FILE_FLAG_BACKUP_SEMANTICS),
// opened without following a reparse point at its name
// (FILE_FLAG_OPEN_REPARSE_POINT) and sharing reading and writing but not
// deleting: while it is held the folder cannot be renamed or deleted, so no
// link can be put in its place. A name that turns out to be a reparse point
// or no folder is refused, judged from the handle, not the name. (Wine keeps
// no share modes for folders: there the hold refuses links at the name only.)
// Host: a descriptor opened with O_DIRECTORY | O_NOFOLLOW. The host cannot
// stop a rename; the stand-in refuses a link at the name and nothing more.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class HeldFolder {
 public:
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // The existing folder `path`; null when it is missing, is no folder, or
  // is a symbolic link or junction.
  static std::unique_ptr<HeldFolder> Open(const std::wstring& path);

 private:
  explicit HeldFolder(intptr_t native) : native_(native) {}

  intptr_t native_;  // the HANDLE on Windows, the descriptor on the host
};
