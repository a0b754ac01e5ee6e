#include <windows.h>

#include "system/user_language.h"

// Passes on the system's default language identifier unchanged.
uint16_t GetSystemDefaultLanguageId() { return GetSystemDefaultLangID(); }
