// The test table (lazy_imports_test_table.inc), made as the setup's is.
#include "system/win32/lazy_import_thunks.h"

#define ORVANE_LAZY_IMPORT ORVANE_LAZY_IMPORT_ENTRY
#include "wine/system/lazy_imports_test_table.inc"

ORVANE_LAZY_IMPORT_BINDER
