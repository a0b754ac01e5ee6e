/*
 * Records the relative names of everything below a folder, then later deletes whatever below it
 * the record lacks. Take walks the tree once into a sorted set. RemoveAdded walks the current
 * tree, removing unrecorded entries whole and entering only recorded folders, so both walks must
 * build relative names the same way.
 */
#include "install/folder_snapshot.h"

#include <vector>

#include "install/child_path.h"
#include "system/file_io.h"
#include "system/file_search.h"
#include "system/folder_tree.h"

namespace {

struct Entry {
  std::wstring name;
  bool folder = false;  // a folder to descend into (never a link)
};

std::vector<Entry> ListEntries(const std::wstring& folder) {
  std::vector<Entry> entries;
  std::vector<std::wstring> names;
  if (!ListFolderNames(folder, names)) return entries;
  for (const std::wstring& name : names) {
    Entry entry;
    entry.name = name;
    const std::wstring full = ChildPath(folder, name);
    // The link check comes first so that a link to a folder is a leaf: it is recorded or removed
    // as itself and never walked through.
    entry.folder = !IsLinkOrJunction(full) && FolderExists(full);
    entries.push_back(entry);
  }
  return entries;
}

std::wstring Join(const std::wstring& base, const std::wstring& name) {
  return ChildPath(base, name);
}

}  // namespace

FolderSnapshot FolderSnapshot::Take(const std::wstring& folder) {
  FolderSnapshot snapshot;
  snapshot.folderExisted_ = !folder.empty() && FileExists(folder);
  if (snapshot.folderExisted_ && !IsLinkOrJunction(folder)) snapshot.Walk(folder, L"");
  return snapshot;
}

void FolderSnapshot::Walk(const std::wstring& folder, const std::wstring& relative) {
  for (const Entry& entry : ListEntries(folder)) {
    const std::wstring name = relative.empty() ? entry.name : Join(relative, entry.name);
    entries_.insert(name);
    if (entry.folder) Walk(Join(folder, entry.name), name);
  }
}

void FolderSnapshot::RemoveAdded(const std::wstring& folder) const {
  if (folder.empty() || IsLinkOrJunction(folder)) return;
  RemoveWalk(folder, L"");
  // A root that existed when Take ran is never removed here, even when it is empty now.
  if (!folderExisted_ && ListEntries(folder).empty()) RemovePathNoFollow(folder);
}

void FolderSnapshot::RemoveWalk(const std::wstring& folder, const std::wstring& relative) const {
  for (const Entry& entry : ListEntries(folder)) {
    const std::wstring name = relative.empty() ? entry.name : Join(relative, entry.name);
    const std::wstring full = Join(folder, entry.name);
    // An unrecorded folder goes with all it holds. A recorded one is entered, so new files inside
    // old folders still go.
    if (entries_.count(name) == 0) {
      RemovePathNoFollow(full);
    } else if (entry.folder) {
      RemoveWalk(full, name);
    }
  }
}
