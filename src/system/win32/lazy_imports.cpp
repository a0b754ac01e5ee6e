// The binding of lazily bound imports (lazy_import_thunks.h): at a
// function's first call, its DLL from System32 only and the function by
// name; the import pointer then leads straight to it. A function that cannot
// be bound is logged once and each call returns its failure value.
#include <windows.h>

#include <cstddef>

#include "system/install_log.h"
#include "system/win32/system_library.h"

namespace {

// One record of an import table, as lazy_import_thunks.h lays it out.
struct LazyImport {
  void* volatile pointer;
  const char* dll;
  const char* name;
  void* failure;
  volatile LONG failureLogged;
};
static_assert(offsetof(LazyImport, pointer) == 0 && offsetof(LazyImport, dll) == 4 &&
                  offsetof(LazyImport, name) == 8 && offsetof(LazyImport, failure) == 12 &&
                  offsetof(LazyImport, failureLogged) == 16,
              "the record lazy_import_thunks.h lays out");

}  // namespace

// Called by the tables' binder (assembly, cdecl) with the record of the
// function being called; answers where the call goes on: the function, or
// its failure stub. Kept and named as the assembly expects it whatever the
// compiler and the link optimise.
extern "C" __attribute__((used)) void* orvane_lazy_bind(LazyImport* import) {
  wchar_t dll[MAX_PATH];
  size_t length = 0;
  for (; import->dll[length] != '\0' && length + 1 < MAX_PATH; ++length) {
    dll[length] = static_cast<unsigned char>(import->dll[length]);
  }
  dll[length] = L'\0';
  const HMODULE module = win32::LoadSystemLibrary(dll);
  const FARPROC function = module == nullptr ? nullptr : GetProcAddress(module, import->name);
  if (function != nullptr) {
    void* const target = reinterpret_cast<void*>(function);
    InterlockedExchangePointer(const_cast<void**>(&import->pointer), target);
    return target;
  }
  const DWORD error = GetLastError() == ERROR_SUCCESS ? ERROR_PROC_NOT_FOUND : GetLastError();
  if (InterlockedExchange(&import->failureLogged, 1) == 0) {
    WriteLog("System Library : %s of %s not found (error %lu), its calls fail.\n", import->name,
             import->dll, static_cast<unsigned long>(error));
  }
  SetLastError(error);
  return import->failure;
}
