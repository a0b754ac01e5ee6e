// Command line of orvane-pack.
#pragma once
#include <string>

#include "install/package_header.h"

struct PackOptions {
  enum class Mode { kBuild, kInspect, kExtract };
  Mode mode = Mode::kBuild;
  // Build: the uninstaller, the folder to archive, the package to write and
  // the header's texts; the archiver to run and whether it compresses.
  std::string uninstaller;
  std::string folder;
  std::string out;
  std::string texts[7];  // by PackageText
  std::string sevenZip;  // empty: "7zz" from PATH
  bool store = false;    // the files as they are (7z method Copy), not compressed
  // Inspect and extract: the package; extract: the folder to unpack into.
  std::string package;
  std::string target;
  bool help = false;
};

// Parses argv[1..]. False, with a message, on an unknown option, a missing or
// repeated value, a missing required option, or a text that does not fit its
// header field.
bool ParsePackOptions(int argc, char** argv, PackOptions& options, std::string& error);

const char* PackUsage();
