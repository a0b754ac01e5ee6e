// How the setup's executable takes its DLLs: from System32 only.
//
// The executable imports directly only DLLs that Windows protects as known
// DLLs (always taken from System32); every other DLL it needs is delay-loaded
// (cmake/DelayImports.cmake) and loaded by the hook below from System32 at
// its first call. The hook lives in the executable's own objects: the
// delay-load helper, pulled from MinGW's runtime late in the link, would
// otherwise get the runtime's empty default.
//
// No load configuration with DependentLoadFlags: GNU ld (2.40) does not point
// an i386 image's load-configuration directory at `_load_config_used`, and
// with only known DLLs imported directly the flag would change nothing.
#include <windows.h>
// After windows.h:
#include <delayimp.h>

#include "system/win32/system_library.h"

namespace {

// The delay-load helper asks this hook before it would load a DLL by bare
// name (the process's search order); the DLL from System32 answers instead.
FARPROC WINAPI LoadDelayedFromSystem32(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  wchar_t name[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH) == 0) return nullptr;
  return reinterpret_cast<FARPROC>(win32::LoadSystemLibrary(name));
}

}  // namespace

// Declared with C linkage by delayimp.h.
PfnDliHook __pfnDliNotifyHook2 = &LoadDelayedFromSystem32;
