#include "install/held_folder_chain.h"

#include "install/child_path.h"
#include "system/folder_tree.h"

HeldFolderChain::Result HeldFolderChain::Reach(const std::vector<std::wstring>& parts, size_t count,
                                               std::wstring& made) {
  made = base_;
  if (!baseHeld_) {
    // The program folder itself is held like the folders below it.
    if (IsLinkOrJunction(base_)) return Result::kLinkInTheWay;
    baseHeld_ = HeldFolder::Open(base_);
    if (!baseHeld_) return IsLinkOrJunction(base_) ? Result::kLinkInTheWay : Result::kCannotMake;
  }

  size_t kept = 0;
  while (kept < names_.size() && kept < count && names_[kept] == parts[kept]) ++kept;
  names_.resize(kept);
  held_.resize(kept);  // the deeper folders of the last entry are let go

  for (size_t i = 0; i < kept; ++i) made = ChildPath(made, names_[i]);
  for (size_t i = kept; i < count; ++i) {
    made = ChildPath(made, parts[i]);
    // Made and opened relative to the held parent: a folder swapped for a
    // link on the path since it was held cannot send this one elsewhere.
    const HeldFolder& parent = i == 0 ? *baseHeld_ : *held_[i - 1];
    bool madeNow = false;
    std::unique_ptr<HeldFolder> folder = parent.OpenChild(parts[i], true, &madeNow);
    if (madeNow && made_ != nullptr) {
      made_->Add(std::vector<std::wstring>(parts.begin(), parts.begin() + i + 1));
    }
    if (!folder) {
      return IsLinkOrJunction(made) ? Result::kLinkInTheWay : Result::kCannotMake;
    }
    names_.push_back(parts[i]);
    held_.push_back(std::move(folder));
  }
  return Result::kOk;
}
