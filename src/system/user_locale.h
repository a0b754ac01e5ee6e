// The English name of the language of the user's locale, as the statistics
// report it ("English", "German", ...).
#pragma once
#include <string>

// GetLocaleInfoA (LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE) into a 32-byte
// buffer: at most 31 characters, empty when the call fails. On the host,
// "locale_language" of "<machine root>/machine.ini" (cut the same way),
// "English" when the line is missing.
std::string GetUserLocaleLanguageName();
