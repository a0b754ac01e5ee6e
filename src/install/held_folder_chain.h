// The folders of the entry being extracted, made one at a time below the
// program folder and held open (HeldFolder) while the entries in them are
// written. The program folder itself is held from the first call on, and
// each folder is made and opened relative to its held parent. An archive
// lists the entries of a folder together, so each folder is checked for a
// link and made once, and while it is held nothing can be put in its place:
// the next entries in it need no new check.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "install/made_entries.h"
#include "system/held_folder.h"

class HeldFolderChain {
 public:
  enum class Result { kOk, kLinkInTheWay, kCannotMake };

  // `made` (may be null) records each folder the chain makes.
  explicit HeldFolderChain(std::wstring base, MadeEntries* made = nullptr)
      : base_(std::move(base)), made_(made) {}

  // Makes and holds the first `count` names of `parts` below the base, one
  // at a time, keeping the folders the last call held where the names agree.
  // `made` is the deepest folder reached (the one that failed, on failure).
  // A link among them, or as the base, is refused: nothing is made inside it.
  Result Reach(const std::vector<std::wstring>& parts, size_t count, std::wstring& made);

 private:
  std::wstring base_;
  MadeEntries* made_;
  std::unique_ptr<HeldFolder> baseHeld_;
  std::vector<std::wstring> names_;                // of the folders held, in order
  std::vector<std::unique_ptr<HeldFolder>> held_;  // one per name
};
