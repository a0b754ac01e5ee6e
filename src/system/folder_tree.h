// Removing a folder with everything in it.
#pragma once
#include <string>

// Deletes the files of `path`, descends into its folders and removes them,
// then removes `path` itself. A symbolic link or junction, inside the tree or
// as `path` itself, is removed as a link and never descended through: the
// setup runs as administrator in folders that users can write. Failures of
// single entries are passed over. False only when the folder could not be
// listed.
bool DeleteFolderTree(const std::wstring& path);
