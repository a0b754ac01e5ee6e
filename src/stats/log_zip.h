// The ZIP archive of the install log that failure reports upload.
//
// It lies beside the log under the user's Documents, and what it carries
// comes from there and from TEMP, all places the user's own processes can
// write: the archive is written through a held file (no link followed, one
// link only), and each file it takes in is read through a handle that
// follows no link and refuses a file with a second name.
#pragma once
#include <cstdint>
#include <string>

#include "system/held_file.h"

// A ZIP archive being written: create, add files, close. Entries are
// deflated and dated with the local time of their addition.
class JZip {
 public:
  JZip() = default;
  ~JZip() { Close(); }
  JZip(const JZip&) = delete;
  JZip& operator=(const JZip&) = delete;

  // Starts a new archive written through `target` (emptied first), which
  // must outlive the archive. The entries are stored unencrypted: a
  // non-empty password is refused.
  bool Create(HeldFile& target, const std::string& password);
  // Adds the file at `path` under `entryName`, read through
  // HeldFile::OpenForReading. A missing file, a link, a file with a second
  // name or an unreadable one is skipped (false, with the reason in
  // `skipped`) and the archive stays usable.
  bool AddFile(const std::wstring& path, const std::string& entryName, std::string& skipped);
  // Writes the directory and closes the archive; true when it was complete.
  bool Close();

  // Where minizip's file functions write: the held file and the position.
  struct Stream {
    HeldFile* file = nullptr;
    uint64_t position = 0;
    bool failed = false;
  };

 private:
  bool AddBytes(const std::string& bytes, const std::string& entryName);

  Stream stream_;
  void* zip_ = nullptr;  // minizip's zipFile
  bool failed_ = false;
};

// Writes the archive through `archive` holding "devcon.log" from the user's
// temporary folder (when it is there; one that is a link or has a second
// name is left out, and the log says why) and the install log at `logPath`
// as "install.log". True when the archive was written.
bool ReportLogZip(const std::string& logPath, HeldFile& archive);
