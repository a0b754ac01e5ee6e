// The user's and the machine's special folders, and folder creation.
// Paths are wide texts of at most kMaxPathChars characters.
#pragma once
#include <cstdint>
#include <string>

constexpr size_t kMaxPathChars = 260;

// Path separator of the platform: a backslash on Windows, a slash on the host.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

// A character that separates the parts of a path on either platform: the
// backslash or the slash (Windows takes both).
inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

enum ShortcutFolderKind : int {
  QUICK_LAUNCH = 0,
  TASKBAR = 1,
  START_MENU = 2,
  COMMON_MENU = 3,
  DESKTOP = 4,
  CUSTOM = 5,
};

// Joins `more` to `base` as PathAppendW does: exactly one separator between
// them. On the host, backslashes in `more` become slashes. Empty when the
// result cannot be formed (on Windows: longer than MAX_PATH).
std::wstring PathJoin(const std::wstring& base, const std::wstring& more);
// Removes the last component ("C:\\a\\b" -> "C:\\a").
std::wstring PathParent(const std::wstring& path);

// Makes every folder of `path`; false only when the path is longer than 260.
bool CreateDirectoryChain(const std::wstring& path);

// The folder of `kind` (a value above CUSTOM is the desktop); CUSTOM names
// no folder of its own and gives false. On failure the path is empty.
bool GetShortcutFolder(ShortcutFolderKind kind, std::wstring& path);
bool GetAppDataPath(std::wstring& path);
bool GetDocumentsFolder(std::wstring& path);
// Documents joined with `sub`, then with `file` when not empty. With
// `create` the folders of `sub` are made refusing links
// (MakeFolderChainNoFollow): empty when one is in the way. Empty on failure.
std::wstring GetDocumentsSubPath(const std::wstring& sub, const std::wstring& file, bool create);
// "Downloads" beside Documents, then as GetDocumentsSubPath; with `create`
// the folders below the profile are made refusing links
// (MakeFolderChainNoFollow): empty when one is in the way.
std::wstring GetDownloadsSubPath(const std::wstring& sub, const std::wstring& file, bool create);
// Program Files (the native one for `native` on 64-bit Windows) joined with
// `sub`; with `create` the answer is that of CreateDirectoryChain.
bool GetProgramFilesSubPath(const std::wstring& sub, bool create, bool native, std::wstring& path);

// Free megabytes of the drive of `driveLetter` (first character of a path);
// 0 on failure.
uint64_t GetDiskFreeSpaceMB(wchar_t driveLetter);
