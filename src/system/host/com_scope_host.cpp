// The host has no COM library; the scope only marks where Windows needs it.
#include "system/com_scope.h"

ComLibraryScope::ComLibraryScope() {}

ComLibraryScope::~ComLibraryScope() {}
