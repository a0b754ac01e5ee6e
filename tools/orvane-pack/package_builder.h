// Building a setup package from an uninstaller and a folder.
#pragma once
#include <string>

#include "pack_options.h"

// Archives the folder with 7zz into a temporary file, lays out uninstaller,
// header and archive, and writes the package (through a temporary file
// beside it, renamed at the end). False with a message on failure.
bool BuildPackage(const PackOptions& options, std::string& error);
