#include "install/made_entries.h"

#include <memory>

#include "system/folders.h"
#include "system/held_folder.h"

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
  // The base itself, by its name in its held parent (a trailing separator aside).
  std::wstring path = base_;
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  const std::wstring parent = PathParent(path);
  if (parent.empty()) return;
  const std::unique_ptr<HeldFolder> above = HeldFolder::Open(parent);
  if (above) above->RemoveChild(path.substr(path.find_last_of(L"/\\") + 1));
}
