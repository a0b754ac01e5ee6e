#include "system/link_guard.h"

#include <memory>

#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/held_folder.h"

namespace {

// Length of the part of `path` that names its root: "C:\\", "\\\\server\\share\\",
// "/" on the host; 0 for a relative path.
size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':')
    return path.size() > 2 && IsPathSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\ (or \\?\C:\): the first two names belong to the root.
    size_t at = 2;
    for (int names = 0; names < 2 && at < path.size(); ++names) {
      while (at < path.size() && !IsPathSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 6 && path[5] == L':') return 7;
    return at;
  }
  return !path.empty() && IsPathSeparator(path[0]) ? 1 : 0;
}

}  // namespace

bool PathHasLinkOnTheWay(const std::wstring& path) {
  const size_t root = RootLength(path);
  for (size_t i = root; i <= path.size(); ++i) {
    if (i != path.size() && !IsPathSeparator(path[i])) continue;
    if (i == root || IsPathSeparator(path[i - 1])) continue;  // no name ends here
    if (IsLinkOrJunction(path.substr(0, i))) return true;
  }
  return false;
}

bool MakeFolderChainNoFollow(const std::wstring& base, const std::wstring& sub,
                             std::wstring& made) {
  made.clear();
  if (PathHasLinkOnTheWay(base)) return false;
  // Each folder is held while the next is made inside it, relative to its
  // handle: a folder swapped for a link after its check cannot redirect the
  // ones below it.
  std::unique_ptr<HeldFolder> held = HeldFolder::Open(base);
  if (!held) return false;
  std::wstring folder = base;
  size_t start = 0;
  while (start <= sub.size()) {
    size_t end = start;
    while (end < sub.size() && !IsPathSeparator(sub[end])) ++end;
    if (end > start) {
      folder = PathJoin(folder, sub.substr(start, end - start));
      if (folder.empty()) return false;
      std::unique_ptr<HeldFolder> child = held->OpenChild(sub.substr(start, end - start), true);
      if (!child) return false;
      held = std::move(child);
    }
    start = end + 1;
  }
  made = folder;
  return true;
}
