// The held folder on the host: a descriptor of the folder, opened without
// following a link at its name; children are made and opened relative to it
// (mkdirat, openat).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/held_folder.h"
#include "system/text_convert.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::unique_ptr<HeldFolder> HeldFolder::Open(const std::wstring& path) {
  const int descriptor = open(WideToAnsi(path).c_str(), kFolderFlags);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<HeldFolder>(new HeldFolder(descriptor, path));
}

std::unique_ptr<HeldFolder> HeldFolder::OpenChild(const std::wstring& name, bool make) const {
  const std::string child = WideToAnsi(name);
  if (child.empty() || child == "." || child == ".." || child.find('/') != std::string::npos) {
    return nullptr;
  }
  const int parent = static_cast<int>(native_);
  // mkdirat never follows a link at the name: an existing one makes it fail.
  if (make) mkdirat(parent, child.c_str(), 0755);
  const int descriptor = openat(parent, child.c_str(), kFolderFlags);
  if (descriptor < 0) return nullptr;
  const std::wstring separator = !path_.empty() && path_.back() == L'/' ? L"" : L"/";
  return std::unique_ptr<HeldFolder>(new HeldFolder(descriptor, path_ + separator + name));
}

HeldFolder::~HeldFolder() { close(static_cast<int>(native_)); }
