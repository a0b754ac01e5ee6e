// The setup's lazily bound imports (lazy_imports.inc): see
// lazy_import_thunks.h for the layout and lazy_imports.cpp for the binding.
#ifndef __i386__
#error "the import thunks are i686 code"
#endif
#include "system/win32/lazy_import_thunks.h"

// Named so the link can be told to take this object (-u) before libcurl,
// which calls through these pointers too, is scanned.
  .data
  .globl _orvane_lazy_imports
_orvane_lazy_imports:

#define ORVANE_LAZY_IMPORT ORVANE_LAZY_IMPORT_ENTRY
#include "system/win32/lazy_imports.inc"

ORVANE_LAZY_IMPORT_BINDER
