/*
 * Reads integer settings from the debug file in the documents folder, section "root". A missing
 * path, file or key reads as 0, and a switch is on only when its value is exactly 1.
 */
#include "app/debug_switches.h"

#include <atomic>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/platform_misc.h"

std::wstring GetDebugConfigPath() { return GetDocumentsSubPath(L"", L"KesDebugConfig.ini", false); }

int ReadDebugValue(const wchar_t* key) {
  const std::wstring path = GetDebugConfigPath();
  if (path.empty() || !FileExists(path)) return 0;
  return ReadProfileInt(path, L"root", key, 0);
}

bool ReadDebugSwitch(const wchar_t* key) { return ReadDebugValue(key) == 1; }

bool IsSetupTestMode() {
  // Only a true answer is remembered. While the switch reads false, every call reads the file
  // again, so turning it on later still takes effect.
  static std::atomic<bool> knownTrue{false};
  if (knownTrue.load()) return true;
  if (ReadDebugSwitch(kSwitchSetupTestMode)) knownTrue.store(true);
  return knownTrue.load();
}
