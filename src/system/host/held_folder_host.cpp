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

namespace {

bool IsOneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::unique_ptr<HeldFolder> HeldFolder::OpenChild(const std::wstring& name, bool make,
                                                  bool* made) const {
  if (made != nullptr) *made = false;
  const std::string child = WideToAnsi(name);
  if (!IsOneName(child)) return nullptr;
  const int parent = static_cast<int>(native_);
  // mkdirat never follows a link at the name: an existing one makes it fail.
  if (make && mkdirat(parent, child.c_str(), 0755) == 0 && made != nullptr) *made = true;
  const int descriptor = openat(parent, child.c_str(), kFolderFlags);
  if (descriptor < 0) return nullptr;
  const std::wstring separator = !path_.empty() && path_.back() == L'/' ? L"" : L"/";
  return std::unique_ptr<HeldFolder>(new HeldFolder(descriptor, path_ + separator + name));
}

bool HeldFolder::RemoveChild(const std::wstring& name) const {
  const std::string child = WideToAnsi(name);
  if (!IsOneName(child)) return false;
  const int parent = static_cast<int>(native_);
  struct stat status {};
  if (fstatat(parent, child.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // unlinkat removes a link itself; AT_REMOVEDIR only an empty folder.
  return unlinkat(parent, child.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

HeldFolder::~HeldFolder() { close(static_cast<int>(native_)); }
