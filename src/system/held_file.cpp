/*
 * Replaces a file's bytes through a held handle, never reopening the file by name.
 */
#include "system/held_file.h"

bool WriteWholeFileHeld(const std::wstring& path, const void* bytes, size_t size,
                        std::string& error) {
  std::unique_ptr<HeldFile> file = HeldFile::OpenForWriting(path, error);
  // Cutting to zero first drops old bytes past the new end; the chain stops at the first failure.
  return file && file->SetLength(0, error) && file->WriteAt(0, bytes, size, error);
}
