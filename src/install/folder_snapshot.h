// What a folder holds before the installation writes into it, so that a
// cancelled new installation can take away what it added and nothing else.
#pragma once
#include <set>
#include <string>

class FolderSnapshot {
 public:
  // The entries below `folder` (relative names, folders descended into,
  // links recorded but never followed). A missing folder holds nothing.
  static FolderSnapshot Take(const std::wstring& folder);

  // Removes every entry below `folder` that the snapshot does not hold (a
  // link as a link, a folder with everything in it), then `folder` itself
  // when it is empty and was not there when the snapshot was taken.
  void RemoveAdded(const std::wstring& folder) const;

  size_t EntryCount() const { return entries_.size(); }

 private:
  void Walk(const std::wstring& folder, const std::wstring& relative);
  void RemoveWalk(const std::wstring& folder, const std::wstring& relative) const;

  bool folderExisted_ = false;
  std::set<std::wstring> entries_;
};
