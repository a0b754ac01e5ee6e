// The program folder's protection on the host stand-in: mode 0755 for a
// folder made (the umask aside), and a folder others can write is one whose
// group or others may write, or which another user owns.
#include <sys/stat.h>
#include <unistd.h>

#include "system/platform_primitives.h"
#include "system/text_convert.h"

namespace platform {

bool MakeProtectedDirectory(const std::wstring& path) {
  const std::string name = WideToAnsi(path);
  return mkdir(name.c_str(), 0755) == 0 && chmod(name.c_str(), 0755) == 0;
}

bool FolderWritableByOthers(const std::wstring& path) {
  struct stat info {};
  if (lstat(WideToAnsi(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || info.st_uid != geteuid();
}

}  // namespace platform
