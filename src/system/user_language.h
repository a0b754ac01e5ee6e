// The language the system is set to, as a Windows language identifier
// (LANGID): the primary language in the low 10 bits, the sublanguage above.
#pragma once
#include <cstdint>

// GetSystemDefaultLangID on Windows. On the host, "language_id" of
// "<machine root>/machine.ini" (decimal, or hexadecimal with "0x"); 0x0409
// (English, United States) when the line is missing, unreadable, zero or
// out of range.
uint16_t GetSystemDefaultLanguageId();
