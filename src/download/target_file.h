// The download's target file: positioned writes at 64-bit offsets, without
// a buffer of its own, so that a write the system refuses (disk full, an I/O
// error, a file-size limit) is known when it is made, before its bytes are
// counted or hashed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class TargetFile {
 public:
  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Creates or truncates `path` (narrow, ANSI) for writing; false when it
  // cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes all `length` bytes at `offset`; false (with the system's reason
  // in `error`) when any of them was refused.
  bool WriteAt(int64_t offset, const char* data, size_t length, std::string& error);
  // Hands anything still held to the system; false when bytes were lost on
  // the way, now or by an earlier write.
  bool Flush(std::string& error);
  // Closes the file (no-op when none is open); the close's result, 0 for
  // success, like fclose.
  int Close();

 private:
  FILE* file_ = nullptr;
  bool failed_ = false;
};

// Seeks an open file to a 64-bit offset from its start; false when refused.
bool SeekFile64(FILE* file, int64_t offset);
// The position of an open file, -1 when unknown.
int64_t TellFile64(FILE* file);
// The length of an open file (its position is moved to the start); -1 when
// unknown.
int64_t FileLength64(FILE* file);
