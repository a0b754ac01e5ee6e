/*
 * Waits once, for a fixed 2 seconds, when devcon.exe is not yet in the program folder, and logs
 * the folder's executables if it is still absent. It then calls the cookie-token lookup with the
 * separator-terminated folder, when a lookup is given.
 */
#include "install/token_checker.h"

#include <vector>

#include "system/executable_list_log.h"
#include "system/file_io.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace {

constexpr wchar_t kTokenCheckerName[] = L"devcon.exe";
constexpr unsigned kTokenCheckerWaitMs = 2000;

}  // namespace

void RunTokenChecker(const std::wstring& programFolder, const TokenCheckerCalls& calls) {
  std::wstring folder = programFolder;
  // A separator is appended unless one is already there; an empty folder becomes the separator
  // alone.
  if (folder.empty() || (folder.back() != kPathSeparator && folder.back() != L'\\')) {
    folder.push_back(kPathSeparator);
  }
  const std::wstring checker = folder + kTokenCheckerName;
  if (!FileExists(checker)) {
    WriteLog("TokenChecker not found,wait 2 s\n");
    // Without a wait, the second check follows at once.
    if (calls.wait) calls.wait(kTokenCheckerWaitMs);
    if (!FileExists(checker)) {
      WriteLog("TokenChecker not found,%s\n", WideToOem(folder).c_str());
      LogExecutablesIn(folder);
    }
  }
  // The lookup runs whether or not the checker was found.
  if (calls.lookUpCookieToken) calls.lookUpCookieToken(folder);
}
