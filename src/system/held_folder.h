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

  // The folder `name` (one name) inside this one, opened relative to this
  // handle, so it is the child of the folder held whatever has been renamed
  // or swapped on the path since; made first when `make` and missing. Null
  // when it is a symbolic link or junction (nothing is made inside what it
  // points to), no folder, or cannot be made or opened.
  // `made` (may be null) tells whether this call made it.
  std::unique_ptr<HeldFolder> OpenChild(const std::wstring& name, bool make,
                                        bool* made = nullptr) const;

  // Removes the file, the empty folder or the link `name` (one name) inside
  // this one, relative to this handle and never through a link: a link is
  // removed as itself. False when nothing was removed (missing, a folder
  // with something in it, in use).
  bool RemoveChild(const std::wstring& name) const;

  // The path the folder was reached by.
  const std::wstring& Path() const { return path_; }

 private:
  HeldFolder(intptr_t native, std::wstring path) : native_(native), path_(std::move(path)) {}

  intptr_t native_;  // the HANDLE on Windows, the descriptor on the host
  std::wstring path_;
};
