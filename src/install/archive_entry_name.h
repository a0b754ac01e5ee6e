// The names of archive entries as folder and file names below the folder
// the archive is unpacked into.
#pragma once
#include <string>
#include <vector>

// Splits an entry name at "/" and "\\" into its names. False for a name that
// could lead outside the unpack folder or name a stream or device rather
// than a file: an empty name, an absolute path (leading separator), any ":"
// (a drive letter, a file stream), a name of dots and blanks only ("..",
// "." and the forms Windows trims to them), or a Windows device name (CON,
// NUL, AUX, PRN, CONIN$, CONOUT$, COM0-9, LPT0-9; with any extension, in any
// case, with blanks before the dot or trailing dots and blanks).
bool SplitArchiveEntryName(const std::wstring& name, std::vector<std::wstring>& parts);
