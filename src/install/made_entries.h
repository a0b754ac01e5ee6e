// What one installation made below its program folder, so that a cancelled
// new installation takes away exactly that: the folders it created and the
// files it wrote where none was before, and not what other processes put
// in the same folder meanwhile (a typed-in "C:\Program Files" is shared).
//
// Bounded by the package, not by the folder: at most one record per file
// of the archive, per folder on the way to one, and the few the setup
// writes itself (the uninstaller, its header copy, InstallerTemp).
#pragma once
#include <string>
#include <vector>

class MadeEntries {
 public:
  // `base` is the program folder; `baseMade` when this run made it.
  MadeEntries(std::wstring base, bool baseMade) : base_(std::move(base)), baseMade_(baseMade) {}

  const std::wstring& Base() const { return base_; }

  // The file or folder at `parts` (names below the base) was made now.
  void Add(std::vector<std::wstring> parts) { made_.push_back(std::move(parts)); }

  // Removes them again, the last made first (so files before the folders
  // they are in), each relative to its parent folder held open from the
  // base down, never through a link: a folder that became a link is not
  // descended into (a link at a recorded name goes as itself). A folder
  // that holds something else now stays. Then the base, when this run made
  // it and it is empty.
  void RemoveAll() const;

 private:
  std::wstring base_;
  bool baseMade_;
  std::vector<std::vector<std::wstring>> made_;
};
