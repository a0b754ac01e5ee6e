/*
 * Reads the system language id from the machine's language_id setting, else returns English
 * (United States).
 */
#include <cstdlib>
#include <string>

#include "system/host/machine_root.h"
#include "system/user_language.h"

namespace {
constexpr uint16_t kEnglishUnitedStates = 0x0409;
}  // namespace

uint16_t GetSystemDefaultLanguageId() {
  std::string text;
  if (!MachineSetting("language_id", text)) return kEnglishUnitedStates;
  char* end = nullptr;
  // Base 0 accepts "1031" and "0x0407" alike.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || value == 0 || value > 0xFFFF)
    return kEnglishUnitedStates;
  return static_cast<uint16_t>(value);
}
