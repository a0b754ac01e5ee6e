// The product's shortcuts: on the desktop and in the user's and all users'
// Programs folders, made anew on every installation after the old ones are
// removed.
#pragma once
#include <string>

#include "system/folders.h"
#include "system/result_codes.h"

struct ShortcutRecord {
  std::wstring programFolder;
  std::wstring mainExeName;
  std::wstring shortcutName;  // GetShortcutName of the product's name
  bool desktop = false;       // the desktop box is ticked
};

// Makes `name`.lnk in the folder of `kind` (for CUSTOM: `workingFolder`
// itself), inside `subfolder` when given (its chain created). E_POINTER
// without target or name; E_FAIL when the folder does not exist or the link
// cannot be saved; S_OK otherwise. Empty texts are "none".
HResult CreateShortcutIn(const std::wstring& target, const std::wstring& workingFolder,
                         const std::wstring& name, ShortcutFolderKind kind,
                         const std::wstring& subfolder, const std::wstring& description,
                         const std::wstring& icon, const std::wstring& arguments);

// The desktop shortcut (when chosen) and the shortcuts in both Programs
// folders, each in a subfolder named after the shortcut. The description is
// the shortcut name, a blank and localised text 39 ("Application").
void CreateIcons(const ShortcutRecord& record);

// Delete the folder `name` (DeleteFolderTree) or the file `name` (a link's
// file name, ".lnk" included) from the folder of `kind`, when that folder
// exists. Every kind above COMMON_MENU means DESKTOP. A name that is empty,
// "." or "..", or that holds a path separator, names no entry of that folder
// and is refused: it could reach the folder itself or beyond.
void DeleteShortcutFolder(ShortcutFolderKind kind, const std::wstring& name);
void DeleteShortcutFile(ShortcutFolderKind kind, const std::wstring& name);

// Three rounds of removing the shortcut's Programs subfolders and its Quick
// Launch and taskbar-pin links.
void RemoveOldShortcuts(const std::wstring& shortcutName);

// The installation's shortcut step: RemoveOldShortcuts, log
// "Create Icons for x64" / "... x86", CreateIcons. Needs COM on the thread.
void MakeInstallShortcuts(const ShortcutRecord& record, bool is64Edition);
