// Removing a folder with everything in it, and telling links from folders.
#pragma once
#include <string>

// Deletes the files of `path`, descends into its folders and removes them,
// then removes `path` itself. A symbolic link or junction, inside the tree or
// as `path` itself, is removed as a link and never descended through: the
// setup runs as administrator in folders that users can write. Failures of
// single entries are passed over. False only when the folder could not be
// listed.
bool DeleteFolderTree(const std::wstring& path);

// True when `path` itself (not what it points to) is a symbolic link or a
// junction: a reparse point on Windows, a symbolic link on the host. A
// trailing separator is ignored. False for anything else and for a path
// that does not exist.
bool IsLinkOrJunction(const std::wstring& path);

// Removes the link or junction `path` itself, never its target. False when
// `path` is no link or could not be removed.
bool RemoveLinkOrJunction(const std::wstring& path);

// Removes `path` without following a link: a link or junction as a link, a
// folder with DeleteFolderTree, a file as a file. False when nothing was
// removed.
bool RemovePathNoFollow(const std::wstring& path);
