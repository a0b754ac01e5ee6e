// The names of archive entries as folder and file names below the folder
// the archive is unpacked into.
#pragma once
#include <string>
#include <vector>

// Splits an entry name at "/" and "\\" into its names. False for a name that
// could lead outside the unpack folder or name a stream or device rather
// than a file: an empty name, an absolute path (leading separator), any ":"
// (a drive letter, a file stream), or a name of dots and blanks only ("..",
// "." and the forms Windows trims to them).
bool SplitArchiveEntryName(const std::wstring& name, std::vector<std::wstring>& parts);
