// Removing a folder tree on the host. The walk goes through folder handles
// opened with O_NOFOLLOW, so an entry that is (or is swapped for) a symbolic
// link is removed as a link and never followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/folder_tree.h"
#include "system/text_convert.h"

namespace {

int OpenFolderAt(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the open folder `folder` (the descriptor is taken over and closed).
void EmptyFolder(int folder) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const int child = OpenFolderAt(folder, name.c_str());
      if (child >= 0) {
        EmptyFolder(child);
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
      } else if (errno == ELOOP || errno == ENOTDIR) {
        unlinkat(folder, name.c_str(), 0);  // became a link since it was looked at
      }
    } else {
      unlinkat(folder, name.c_str(), 0);  // files and links alike
    }
  }
  closedir(listing);
}

std::string WithoutTrailingSlash(const std::wstring& path) {
  std::string self = WideToAnsi(path);
  while (self.size() > 1 && self.back() == '/') self.pop_back();
  return self;
}

}  // namespace

bool DeleteFolderTree(const std::wstring& path) {
  // Without trailing slashes: "link/" would name the link's target.
  const std::string folder = WithoutTrailingSlash(path);
  struct stat info;
  if (lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    unlink(folder.c_str());  // the link itself, never its target
    return true;
  }
  const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return false;
  EmptyFolder(opened);
  rmdir(folder.c_str());
  return true;
}

bool IsLinkOrJunction(const std::wstring& path) {
  struct stat info;
  return lstat(WithoutTrailingSlash(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool RemoveLinkOrJunction(const std::wstring& path) {
  const std::string self = WithoutTrailingSlash(path);
  struct stat info;
  return lstat(self.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && unlink(self.c_str()) == 0;
}

bool RemovePathNoFollow(const std::wstring& path) {
  const std::string self = WithoutTrailingSlash(path);
  struct stat info;
  if (lstat(self.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    DeleteFolderTree(path);
    return lstat(self.c_str(), &info) != 0;
  }
  return unlink(self.c_str()) == 0;  // files and links alike
}
