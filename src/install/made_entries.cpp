#include "install/made_entries.h"

#include <memory>

#include "install/wide_fs_path.h"
#include "system/held_folder.h"

namespace fs = std::filesystem;

void MadeEntries::RemoveAll() const {
  std::unique_ptr<HeldFolder> base = base_.empty() ? nullptr : HeldFolder::Open(base_);
  if (!base) return;  // gone, or a link now: nothing is removed through it
  for (auto entry = made_.rbegin(); entry != made_.rend(); ++entry) {
    if (entry->empty()) continue;
    // The parents held one by one from the base, each opened relative to
    // the one before; a link among them is refused.
    std::unique_ptr<HeldFolder> parent;
    bool reached = true;
    for (size_t i = 0; i + 1 < entry->size() && reached; ++i) {
      parent = (parent ? *parent : *base).OpenChild((*entry)[i], false);
      reached = parent != nullptr;
    }
    if (reached) (parent ? *parent : *base).RemoveChild(entry->back());
  }
  base.reset();  // a held folder cannot be removed
  if (!baseMade_) return;
  fs::path path = ToFsPath(base_);
  if (!path.has_filename()) path = path.parent_path();  // a trailing separator
  const std::unique_ptr<HeldFolder> above =
      path.has_parent_path() ? HeldFolder::Open(FromFsPath(path.parent_path())) : nullptr;
  if (above) above->RemoveChild(FromFsPath(path.filename()));
}
