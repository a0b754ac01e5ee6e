// The held folder on Windows: a handle to the folder that shares everything
// but deleting, opened as itself when its name is a reparse point.
#include <windows.h>

#include "system/folder_tree.h"
#include "system/held_folder.h"

std::unique_ptr<HeldFolder> HeldFolder::Open(const std::wstring& path) {
  // No access of its own beyond reading the attributes: holding the handle
  // is what keeps the folder from being renamed or deleted.
  const HANDLE handle = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<HeldFolder> folder(new HeldFolder(reinterpret_cast<intptr_t>(handle)));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      IsLinkOrJunction(path)) {  // Wine shows a host link as one by name only
    return nullptr;
  }
  return folder;
}

HeldFolder::~HeldFolder() { CloseHandle(reinterpret_cast<HANDLE>(native_)); }
