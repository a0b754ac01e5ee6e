// The guard against links in folders that an unprivileged process can write
// (the user's profile, TEMP): the elevated setup makes and opens nothing
// there through a symbolic link or junction planted on the way.
#pragma once
#include <string>

// True when `path` itself or any folder on its way (below the drive or file
// system root) is a symbolic link or junction (IsLinkOrJunction).
bool PathHasLinkOnTheWay(const std::wstring& path);

// Makes the folders of `sub` (separated by either slash) below `base` one at
// a time, refusing a link among them and on the way to `base`: false, with
// nothing made inside a link, when one is found or a folder cannot be made.
// `made` is `base` joined with `sub` on success.
bool MakeFolderChainNoFollow(const std::wstring& base, const std::wstring& sub, std::wstring& made);
