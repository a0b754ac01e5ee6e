#include "system/folders.h"

#include "system/link_guard.h"
#include "system/platform_misc.h"
#include "system/platform_primitives.h"
#include "system/query_chains.h"
#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

constexpr wchar_t kQuickLaunch[] = L"Microsoft\\Internet Explorer\\Quick Launch";
constexpr wchar_t kPinnedTaskbar[] =
    L"Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

bool ShellFolderInto(platform::ShellFolder folder, std::wstring& path) {
  std::wstring found;
  if (!platform::ShellFolderPath(folder, found)) {
    path.clear();
    return false;
  }
  path = found;
  return true;
}

bool AppDataWith(const wchar_t* tail, std::wstring& path) {
  std::wstring appData;
  if (!ShellFolderInto(platform::ShellFolder::kAppData, appData)) {
    path.clear();
    return false;
  }
  path = PathJoin(appData, tail);
  return !path.empty();
}

// `folder` joined with `sub`, then with `file` when one is given.
std::wstring SubPathOf(const std::wstring& folder, const std::wstring& sub,
                       const std::wstring& file) {
  std::wstring path = PathJoin(folder, sub);
  if (path.empty()) return path;
  if (!file.empty()) path = PathJoin(path, file);
  return path;
}

}  // namespace

std::wstring PathJoin(const std::wstring& base, const std::wstring& more) {
  std::wstring joined = base;
  if (!platform::AppendPath(joined, more)) return std::wstring();
  return joined;
}

std::wstring PathParent(const std::wstring& path) {
  size_t end = path.size();
  while (end > 1 && IsPathSeparator(path[end - 1])) --end;  // "C:\\a\\b\\" is "C:\\a\\b"
  const size_t cut = path.find_last_of(L"/\\", end == 0 ? 0 : end - 1);
  if (cut == std::wstring::npos || end == 0) return std::wstring();
  // Keep the separator of a root ("/a" -> "/", "C:\\a" -> "C:\\").
  if (cut == 0 || (cut == 2 && path[1] == L':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

bool CreateDirectoryChainWith(const std::wstring& path,
                              const std::function<bool(const std::wstring&)>& makeOne) {
  if (path.size() > kMaxPathChars) return false;
  // Every folder before a separator, from the left; a drive such as "C:" is
  // tried too and fails harmlessly. The empty text before a leading
  // separator names no folder.
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == kPathSeparator) makeOne(path.substr(0, i));
  }
  // A path ending in a separator has had its last folder made already.
  if (!path.empty() && path.back() != kPathSeparator) makeOne(path);
  return true;
}

bool CreateDirectoryChain(const std::wstring& path) {
  return CreateDirectoryChainWith(path, &platform::MakeOneDirectory);
}

bool GetShortcutFolder(ShortcutFolderKind kind, std::wstring& path) {
  switch (kind) {
    case QUICK_LAUNCH:
      return AppDataWith(kQuickLaunch, path);
    case TASKBAR:
      return AppDataWith(kPinnedTaskbar, path);
    case START_MENU:
      return ShellFolderInto(platform::ShellFolder::kPrograms, path);
    case COMMON_MENU:
      return ShellFolderInto(platform::ShellFolder::kCommonPrograms, path);
    case CUSTOM:
      // The caller names this folder itself; there is nothing to look up.
      path.clear();
      return false;
    case DESKTOP:
    default:  // every other value is taken as the desktop
      return ShellFolderInto(platform::ShellFolder::kDesktop, path);
  }
}

bool GetAppDataPath(std::wstring& path) {
  return ShellFolderInto(platform::ShellFolder::kAppData, path);
}

bool GetDocumentsFolder(std::wstring& path) {
  std::wstring found;
  if (!platform::DocumentsFolderPath(found)) {
    path.clear();
    return false;
  }
  path = found;
  return true;
}

std::wstring GetDocumentsSubPath(const std::wstring& sub, const std::wstring& file, bool create) {
  std::wstring documents;
  if (!GetDocumentsFolder(documents)) return std::wstring();
  if (!create) return SubPathOf(documents, sub, file);
  // Documents is writable by every process of the user (the install log
  // lies there): the folders are made one at a time, and a link planted on
  // the way gives no path.
  std::wstring folder;
  if (!MakeFolderChainNoFollow(documents, sub, folder)) return std::wstring();
  return file.empty() ? folder : PathJoin(folder, file);
}

std::wstring GetDownloadsSubPath(const std::wstring& sub, const std::wstring& file, bool create) {
  // Downloads is taken as the folder beside Documents, not asked of the system.
  std::wstring documents;
  if (!GetDocumentsFolder(documents)) return std::wstring();
  const std::wstring profile = PathParent(documents);
  const std::wstring downloads = PathJoin(profile, L"Downloads");
  if (downloads.empty()) return downloads;
  if (!create) return SubPathOf(downloads, sub, file);
  // The user's profile is writable by every process of the user: the folders
  // are made one at a time, and a link planted on the way gives no path.
  std::wstring folder;
  if (!MakeFolderChainNoFollow(profile, PathJoin(L"Downloads", sub), folder)) {
    return std::wstring();
  }
  return file.empty() ? folder : PathJoin(folder, file);
}

bool GetProgramFilesSubPath(const std::wstring& sub, bool create, bool native, std::wstring& path) {
  path.clear();
  std::wstring folder;
  if (native && IsX64System()) {
    // A 32-bit process sees the 32-bit folder through CSIDL_PROGRAM_FILES;
    // the native one is named by this variable.
    std::string nativeFolder;
    if (GetEnvironmentText("ProgramW6432", nativeFolder)) folder = AnsiToWide(nativeFolder);
  }
  if (folder.empty() && !platform::ProgramFilesFolderPath(folder)) return false;
  std::wstring joined = PathJoin(folder, sub);
  if (joined.empty()) return false;
  path = joined;
  return create ? CreateDirectoryChain(path) : true;
}

uint64_t GetDiskFreeSpaceMB(wchar_t driveLetter) {
  uint64_t bytes = 0;
  if (!platform::DiskFreeBytes(driveLetter, bytes)) return 0;
  return bytes / 1024 / 1024;
}
