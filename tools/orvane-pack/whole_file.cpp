/*
 * Opens the file at its end so that tellg gives the size, sizes the string once and reads it all
 * in one call.
 */
#include "whole_file.h"

#include <fstream>

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  file.seekg(0);
  // An empty file skips the read and succeeds.
  return size == 0 || file.read(&bytes[0], size).gcount() == size;
}
