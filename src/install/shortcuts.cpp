#include "install/shortcuts.h"

#include <memory>

#include "config/localized_text.h"
#include "system/file_io.h"
#include "system/folder_tree.h"
#include "system/held_folder.h"
#include "system/install_log.h"
#include "system/link_guard.h"
#include "system/shell_link.h"

namespace {

constexpr int kRemovalRounds = 3;

ShortcutFolderKind RemovalKind(ShortcutFolderKind kind) {
  return kind > COMMON_MENU ? DESKTOP : kind;
}

// One plain entry name: nothing that reaches the folder itself or beyond it.
bool IsEntryName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"/\\") == std::wstring::npos;
}

// The existing folder of `kind`, or false.
bool ExistingShortcutFolder(ShortcutFolderKind kind, std::wstring& folder) {
  return GetShortcutFolder(kind, folder) && !folder.empty() && FileExists(folder);
}

// "<name> Application": the text table holds the word without its blank.
std::wstring DescriptionOf(const std::wstring& shortcutName) {
  const std::wstring word = GetLocalizedText(TextId::kApplication);
  if (word.empty() || word[0] == L' ') return shortcutName + word;
  return shortcutName + L" " + word;
}

}  // namespace

HResult CreateShortcutIn(const std::wstring& target, const std::wstring& workingFolder,
                         const std::wstring& name, ShortcutFolderKind kind,
                         const std::wstring& subfolder, const std::wstring& description,
                         const std::wstring& icon, const std::wstring& arguments) {
  if (target.empty() || name.empty()) return kE_POINTER;
  std::wstring folder;
  if (kind == CUSTOM) {
    folder = workingFolder;
  } else {
    GetShortcutFolder(kind, folder);
  }
  if (folder.empty() || !FileExists(folder)) return kE_FAIL;
  if (!subfolder.empty()) {
    // The Programs folders are the user's: the subfolder is made refusing
    // links, each folder held while the next is made in it.
    std::wstring made;
    if (!MakeFolderChainNoFollow(folder, subfolder, made)) return kE_FAIL;
    folder = made;
  }
  ShellLinkInfo link;
  link.target = target;
  link.arguments = arguments;
  link.workingFolder = workingFolder;
  link.description = description;
  link.iconPath = icon;
  return CreateShellLink(folder, name, link) ? kS_OK : kE_FAIL;
}

void CreateIcons(const ShortcutRecord& record) {
  const std::wstring target = PathJoin(record.programFolder, record.mainExeName);
  const std::wstring description = DescriptionOf(record.shortcutName);
  if (record.desktop) {
    CreateShortcutIn(target, record.programFolder, record.shortcutName, DESKTOP, std::wstring(),
                     description, std::wstring(), std::wstring());
    WriteLog("Create DESKTOP Icons Finish.");
  }
  for (const ShortcutFolderKind kind : {START_MENU, COMMON_MENU}) {
    CreateShortcutIn(target, record.programFolder, record.shortcutName, kind, record.shortcutName,
                     description, std::wstring(), std::wstring());
  }
}

void DeleteShortcutFolder(ShortcutFolderKind kind, const std::wstring& name) {
  std::wstring folder;
  if (!IsEntryName(name) || !ExistingShortcutFolder(RemovalKind(kind), folder)) return;
  const std::wstring path = PathJoin(folder, name);
  if (!path.empty()) DeleteFolderTree(path);
}

void DeleteShortcutFile(ShortcutFolderKind kind, const std::wstring& name) {
  std::wstring folder;
  if (!IsEntryName(name) || !ExistingShortcutFolder(RemovalKind(kind), folder)) return;
  // The folder is held while its entry goes, and is no link: the name
  // reaches into it and nowhere else. (A link at the name itself is removed
  // as a link.)
  const std::unique_ptr<HeldFolder> held = HeldFolder::Open(folder);
  const std::wstring path = PathJoin(folder, name);
  if (held && !path.empty() && !PathHasLinkOnTheWay(folder)) DeleteFileAt(path);
}

void RemoveOldShortcuts(const std::wstring& shortcutName) {
  const std::wstring linkName = shortcutName + L".lnk";
  for (int round = 0; round < kRemovalRounds; ++round) {
    DeleteShortcutFolder(START_MENU, shortcutName);
    DeleteShortcutFolder(COMMON_MENU, shortcutName);
    DeleteShortcutFile(QUICK_LAUNCH, linkName);
    DeleteShortcutFile(TASKBAR, linkName);
  }
}

void MakeInstallShortcuts(const ShortcutRecord& record, bool is64Edition) {
  RemoveOldShortcuts(record.shortcutName);
  WriteLog("Create Icons for %s", is64Edition ? "x64" : "x86");
  CreateIcons(record);
}
