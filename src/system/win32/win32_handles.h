// Scope holders for the Windows resources the system queries take, and a
// typed look-up of an exported function.
#pragma once
#include <windows.h>
// After windows.h:
#include <objbase.h>

#include <cstdio>
#include <memory>

namespace win32 {

struct LibraryFreer {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
// A module loaded with LoadSystemLibrary, freed when the holder goes.
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

struct CoTaskMemFreer {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
// Memory the shell or COM allocated for the caller.
template <typename T>
using CoTaskMemPtr = std::unique_ptr<T, CoTaskMemFreer>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// GetProcAddress as a pointer of the function's own type; null when missing.
template <typename Function>
Function ProcAddress(HMODULE module, const char* name) {
  const FARPROC proc = GetProcAddress(module, name);
  // Through a plain function pointer type, so the compiler accepts the change
  // of signature that every exported-function look-up needs.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace win32
