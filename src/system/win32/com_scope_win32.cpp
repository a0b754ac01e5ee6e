#include <windows.h>
// After windows.h:
#include <objbase.h>

#include "system/com_scope.h"

ComLibraryScope::ComLibraryScope() {
  // S_FALSE (already initialised on this thread) also needs its CoUninitialize.
  initialized_ = SUCCEEDED(CoInitialize(nullptr));
}

ComLibraryScope::~ComLibraryScope() {
  if (initialized_) CoUninitialize();
}
