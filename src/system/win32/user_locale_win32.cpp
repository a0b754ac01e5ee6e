/*
 * Gives the English name of the user's default locale language, or empty on failure.
 */
#include <windows.h>

#include "system/user_locale.h"

std::string GetUserLocaleLanguageName() {
  char name[32] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name) == 0) {
    return std::string();
  }
  name[sizeof name - 1] = '\0';
  return name;
}
