// Reading a whole file into memory in one read: packages run to hundreds of
// MiB, which a character-by-character copy takes minutes over in the
// sanitized host build.
#pragma once
#include <string>

// The bytes of `path` into `bytes`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
