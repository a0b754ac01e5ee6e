#include "system/host/machine_root.h"
#include "system/user_locale.h"

std::string GetUserLocaleLanguageName() {
  std::string name;
  if (!MachineSetting("locale_language", name)) return "English";
  // The Windows call fills a 32-byte buffer.
  if (name.size() > 31) name.resize(31);
  return name;
}
