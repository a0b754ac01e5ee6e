// The ZIP archive of the install log that failure reports upload.
#pragma once
#include <string>

// A ZIP archive being written: create, add files, close. Entries are
// deflated and dated with the local time of their addition.
class JZip {
 public:
  JZip() = default;
  ~JZip() { Close(); }
  JZip(const JZip&) = delete;
  JZip& operator=(const JZip&) = delete;

  // Starts a new archive at `path` (ANSI), replacing any file there. The
  // entries are stored unencrypted: a non-empty password is refused.
  bool Create(const std::string& path, const std::string& password);
  // Adds the file at `path` (ANSI) under `entryName`; a missing or
  // unreadable file is skipped (false) and the archive stays usable.
  bool AddFile(const std::string& path, const std::string& entryName);
  bool AddFile(const std::wstring& path, const std::string& entryName);
  // Writes the directory and closes the archive; true when it was complete.
  bool Close();

 private:
  void* zip_ = nullptr;  // minizip's zipFile
  bool failed_ = false;
};

// Writes the archive at `zipPath` holding "devcon.log" from the user's
// temporary folder (when it exists) and the install log at `logPath` as
// "install.log". True when the archive was written.
bool ReportLogZip(const std::string& logPath, const std::string& zipPath);
