/*
 * Makes program folders with protected access lists, and accepts an existing one only when it is
 * not empty, has no link on its way and is not writable by others.
 */
#include "system/program_folder.h"

#include "system/link_guard.h"
#include "system/platform_primitives.h"
#include "system/query_chains.h"

bool MakeProgramFolderChain(const std::wstring& path) {
  return CreateDirectoryChainWith(path, &platform::MakeProtectedDirectory);
}

bool IsSafeProgramFolder(const std::wstring& path) {
  return !path.empty() && !PathHasLinkOnTheWay(path) && !platform::FolderWritableByOthers(path);
}
