#include "install/held_folder_chain.h"

#include <system_error>

#include "install/wide_fs_path.h"
#include "system/folder_tree.h"

namespace fs = std::filesystem;

HeldFolderChain::Result HeldFolderChain::Reach(const std::vector<std::wstring>& parts, size_t count,
                                               fs::path& made) {
  size_t kept = 0;
  while (kept < names_.size() && kept < count && names_[kept] == parts[kept]) ++kept;
  names_.resize(kept);
  held_.resize(kept);  // the deeper folders of the last entry are let go

  made = base_;
  for (size_t i = 0; i < kept; ++i) made /= ToFsPath(names_[i]);
  for (size_t i = kept; i < count; ++i) {
    made /= ToFsPath(parts[i]);
    const std::wstring name = FromFsPath(made);
    // The system layer's check, not std::filesystem's: MinGW's standard
    // library reports no junction or symbolic link as one.
    if (IsLinkOrJunction(name)) return Result::kLinkInTheWay;
    std::error_code error;
    if (!fs::is_directory(made, error) && !fs::create_directory(made, error)) {
      return Result::kCannotMake;
    }
    std::unique_ptr<HeldFolder> folder = HeldFolder::Open(name);
    if (!folder) return IsLinkOrJunction(name) ? Result::kLinkInTheWay : Result::kCannotMake;
    names_.push_back(parts[i]);
    held_.push_back(std::move(folder));
  }
  return Result::kOk;
}
