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

}  // namespace

bool DeleteFolderTree(const std::wstring& path) {
  // Without trailing slashes: "link/" would name the link's target.
  std::string folder = WideToAnsi(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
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
