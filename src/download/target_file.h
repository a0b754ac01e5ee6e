// The download's target file: positioned writes at 64-bit offsets, without
// a buffer of its own, so that a write the system refuses (disk full, an I/O
// error, a file-size limit) is known when it is made, before its bytes are
// counted or hashed. The file is held from its opening: verified through the
// same handle and handed over to the installation without a reopen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "system/held_file.h"

class TargetFile {
 public:
  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Opens `path` as a held file (system/held_file.h): made when missing, its
  // bytes kept, no other writer while it is open, no link followed. False,
  // with the reason in `error`, when it cannot be opened so.
  bool Open(const std::wstring& path, std::string& error);
  // Takes over a file held already (null closes the target).
  void Adopt(std::unique_ptr<HeldFile> file) {
    file_ = std::move(file);
    failed_ = false;
  }
  bool IsOpen() const { return file_ != nullptr; }
  // Writes all `length` bytes at `offset`; false (with the system's reason
  // in `error`) when any of them was refused.
  bool WriteAt(int64_t offset, const char* data, size_t length, std::string& error);
  // Cuts or extends the file to `length` bytes.
  bool SetLength(uint64_t length, std::string& error);
  // Extends the file to `length` bytes where the system allows it; a
  // refusal is no failed write (the bytes come later, or their writes fail).
  bool Reserve(uint64_t length, std::string& error);
  // Nothing is buffered here: false when an earlier write was refused.
  bool Flush(std::string& error);
  // Reads through the held handle; null while none is open.
  const IReadAtSource* Source() const { return file_.get(); }
  // Hands the held file over (null when none is open); the target is closed.
  std::unique_ptr<HeldFile> Release();
  // Closes the file (no-op when none is open); 0, like fclose.
  int Close();

 private:
  std::unique_ptr<HeldFile> file_;
  bool failed_ = false;
};
