// Removing a folder tree with FindFirstFileW, each folder held while its
// entries go. Reparse points (symbolic links and junctions) are removed as
// links: a folder link with RemoveDirectoryW, which takes the link away and
// leaves its target alone.
#include <windows.h>

#include <memory>
#include <string>

#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/held_folder.h"

namespace {

struct FindCloser {
  void operator()(HANDLE find) const { FindClose(find); }
};

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool RemoveLink(const std::wstring& path, DWORD attributes) {
  if (IsFolder(attributes)) return RemoveDirectoryW(path.c_str()) != FALSE;
  return DeleteFileW(path.c_str()) != FALSE;
}

// "C:\\" keeps its separator: without it the name means the drive's
// current folder.
std::wstring WithoutTrailingSeparator(const std::wstring& path) {
  std::wstring self = path;
  while (self.size() > 3 && IsPathSeparator(self.back())) self.pop_back();
  return self;
}

}  // namespace

bool DeleteFolderTree(const std::wstring& path) {
  // The folder itself, named without a trailing separator, may be a link.
  const std::wstring self = WithoutTrailingSeparator(path);
  const DWORD own = GetFileAttributesW(self.c_str());
  if (own != INVALID_FILE_ATTRIBUTES && IsLink(own)) {
    RemoveLink(self, own);
    return true;
  }
  std::wstring folder = path;
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  // Held (judged from its handle to be no link) while its entries go: it
  // cannot be renamed or replaced by a junction meanwhile, so the names
  // below it reach into it and nowhere else. A subfolder is held in turn
  // before it is descended into.
  std::unique_ptr<HeldFolder> held = HeldFolder::Open(self);
  if (!held) {
    const DWORD now = GetFileAttributesW(self.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && IsLink(now)) RemoveLink(self, now);
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW((folder + L"*.*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return false;
  {
    const std::unique_ptr<void, FindCloser> search(first);
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring entry = folder + name;
      if (IsLink(found.dwFileAttributes)) {
        RemoveLink(entry, found.dwFileAttributes);
      } else if (IsFolder(found.dwFileAttributes)) {
        DeleteFolderTree(entry);
      } else {
        DeleteFileW(entry.c_str());
      }
    } while (FindNextFileW(search.get(), &found));
  }
  // Let go, so it can be removed; a junction swapped in now is removed as a
  // link (RemoveDirectoryW takes no target).
  held.reset();
  RemoveDirectoryW(folder.c_str());
  return true;
}

bool IsLinkOrJunction(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(WithoutTrailingSeparator(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && IsLink(attributes);
}

bool RemoveLinkOrJunction(const std::wstring& path) {
  const std::wstring self = WithoutTrailingSeparator(path);
  const DWORD attributes = GetFileAttributesW(self.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && IsLink(attributes) &&
         RemoveLink(self, attributes);
}

bool RemovePathNoFollow(const std::wstring& path) {
  const std::wstring self = WithoutTrailingSeparator(path);
  const DWORD attributes = GetFileAttributesW(self.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (IsLink(attributes)) return RemoveLink(self, attributes);
  if (IsFolder(attributes)) {
    DeleteFolderTree(self);
    return GetFileAttributesW(self.c_str()) == INVALID_FILE_ATTRIBUTES;
  }
  if (DeleteFileW(self.c_str())) return true;
  // A read-only file goes as well.
  SetFileAttributesW(self.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return DeleteFileW(self.c_str()) != FALSE;
}
