// DLLs from System32 only. The setup runs elevated from a folder the user's
// own programs can write (Downloads): a DLL planted beside it, or in the
// current folder, must never be loaded in its place.
#pragma once
#include <windows.h>

namespace win32 {

// First thing in the entry point: every later load by bare name (LoadLibrary,
// what Windows' own DLLs load in turn) searches System32 only, and the
// current folder is out of the search. Where the system lacks
// SetDefaultDllDirectories (Windows 7 without its update) only the current
// folder is taken out; LoadSystemLibrary still names System32 itself.
void RestrictDllSearchToSystem32();

// The DLL `name` (a bare file name) from System32, or null.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace win32
