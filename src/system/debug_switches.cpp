/*
 * Reads integers from the optional debug file's "root" section, treating an empty path or a
 * missing file as 0. Only a positive test-mode answer is cached, in an atomic flag.
 */
#include "system/debug_switches.h"

#include <atomic>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/platform_misc.h"

std::wstring GetDebugConfigPath() { return GetDocumentsSubPath(L"", L"KesDebugConfig.ini", false); }

int ReadDebugValue(const wchar_t* key) {
  const std::wstring path = GetDebugConfigPath();
  // An empty path from GetDocumentsSubPath stops here, so the profile read is never made on it.
  if (path.empty() || !FileExists(path)) return 0;
  return ReadProfileInt(path, L"root", key, 0);
}

bool ReadDebugSwitch(const wchar_t* key) { return ReadDebugValue(key) == 1; }

namespace {
std::atomic<bool> g_testModeKnownTrue{false};
}  // namespace

bool IsSetupTestMode() {
  if (g_testModeKnownTrue.load()) return true;
  if (ReadDebugSwitch(kSwitchSetupTestMode)) g_testModeKnownTrue.store(true);
  return g_testModeKnownTrue.load();
}

void ForgetSetupTestMode() { g_testModeKnownTrue.store(false); }
