/*
 * Searches a folder for .exe files and writes them as one log line; for example, a.exe and b.exe
 * give "a.exe|b.exe|".
 */
#include "system/executable_list_log.h"

#include <vector>

#include "system/file_search.h"
#include "system/install_log.h"
#include "system/text_convert.h"

void LogExecutablesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  if (!FindMatchingFiles(folder, L"*.exe", names)) {
    WriteLog("get install file list not fail\n");
    return;
  }
  if (names.empty()) {
    WriteLog("empty\n");
    return;
  }
  std::string list;
  for (const std::wstring& name : names) list += WideToOem(name) + "|";
  WriteLog("%s\n", list.c_str());
}
