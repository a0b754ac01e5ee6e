/*
 * Reads orvane-pack's command line, where the first argument picks help, inspection, extraction
 * or, for anything else, a build. Build options may come in any order, and each takes one value
 * except --store. The seven header texts are mapped to their PackageText slots. Each text is tried
 * against a scratch header at once, so a text too long for its field is refused while parsing
 * rather than when the package is written.
 */
#include "pack_options.h"

#include <cstring>

#include "lib/package_header_writer.h"

namespace {

struct TextOption {
  const char* name;
  PackageText field;
};

// Each entry ties an option to the header text it fills. The text's slot in PackOptions::texts is
// the enum's numeric value.
const TextOption kTextOptions[] = {
    {"--folder-name", PackageText::kFolderName},   {"--registry-name", PackageText::kRegistryName},
    {"--version", PackageText::kVersion},          {"--display-name", PackageText::kDisplayName},
    {"--release-date", PackageText::kReleaseDate}, {"--web-address", PackageText::kWebAddress},
    {"--rights", PackageText::kRightsNotice},
};

bool TakeValue(int argc, char** argv, int& i, std::string& target, std::string& error) {
  const std::string option = argv[i];
  // The next argument is taken as the value whatever it looks like; only a missing or empty value
  // is refused.
  if (i + 1 >= argc || argv[i + 1][0] == '\0') {
    error = option + " needs a value";
    return false;
  }
  // Empty values are refused above, so a non-empty target means the option was already given.
  if (!target.empty()) {
    error = option + " is given twice";
    return false;
  }
  // Moves i past the value so the caller's loop does not read it as an option.
  target = argv[++i];
  return true;
}

bool ParseBuild(int argc, char** argv, PackOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--store") {
      options.store = true;
      continue;
    }
    std::string* target = nullptr;
    // Stays kFolderName unless a text option matched, and it is only used for text options.
    PackageText field = PackageText::kFolderName;
    if (option == "--uninstaller") target = &options.uninstaller;
    if (option == "--folder") target = &options.folder;
    if (option == "--out") target = &options.out;
    if (option == "--7zz") target = &options.sevenZip;
    for (const TextOption& text : kTextOptions) {
      if (option == text.name) {
        field = text.field;
        // Points into texts by the enum's value, so texts must keep one slot per PackageText.
        target = &options.texts[static_cast<int>(field)];
      }
    }
    if (target == nullptr) {
      error = "unknown option \"" + option + "\"";
      return false;
    }
    if (!TakeValue(argc, argv, i, *target, error)) return false;
    // A text option is recognised by its target lying within the seven texts slots.
    const bool isText = target >= &options.texts[0] && target <= &options.texts[6];
    if (isText) {
      // A throwaway header, used only to find out whether the value fits.
      PackageHeader header;
      if (!SetHeaderText(header, field, *target)) {
        error = option + " \"" + *target + "\" does not fit its " +
                std::to_string(PlaceOf(field).size) + "-byte header field (NUL included)";
        return false;
      }
    }
  }
  // Checked only after every option has been read, which is why options may come in any order.
  if (options.uninstaller.empty() || options.folder.empty() || options.out.empty()) {
    error = "--uninstaller, --folder and --out are needed";
    return false;
  }
  return true;
}

}  // namespace

const char* PackUsage() {
  return "usage: orvane-pack --uninstaller EXE --folder DIR --out PACKAGE\n"
         "                   [--folder-name T] [--registry-name T] [--version T]\n"
         "                   [--display-name T] [--release-date T] [--web-address T]\n"
         "                   [--rights T] [--store] [--7zz PROGRAM]\n"
         "       orvane-pack --inspect PACKAGE\n"
         "       orvane-pack --extract PACKAGE FOLDER\n"
         "\n"
         "Builds a setup package: the uninstaller's bytes, a 4096-byte header and a 7z\n"
         "archive of everything in DIR (made by 7zz, or PROGRAM). The header's offset goes\n"
         "to byte 32 of the package (reserved words of the uninstaller's DOS header);\n"
         "the header holds the offsets and sizes of both parts, the MD5 of the\n"
         "uninstaller's bytes as the package holds them, and the texts: default program\n"
         "folder (63 bytes at most), registry name (63), version (31), display name (15),\n"
         "release date (15), web address (127) and rights notice (3654). --store\n"
         "archives the files without compressing them (method Copy): a large test\n"
         "package is made in the time its bytes take to copy.\n"
         "\n"
         "--inspect prints a package's header and checks its offsets, signature, digest\n"
         "and archive; --extract unpacks it as the setup does, uninstall.exe included.\n"
         "Exit codes: 0 done, 1 failed (or a check failed), 2 bad command line.\n";
}

bool ParsePackOptions(int argc, char** argv, PackOptions& options, std::string& error) {
  if (argc < 2) {
    error = "nothing to do";
    return false;
  }
  // Only the first argument can choose a mode, so --inspect or --help later in a build line is an
  // unknown option.
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    options.help = true;
    return true;
  }
  if (first == "--inspect") {
    options.mode = PackOptions::Mode::kInspect;
    if (argc != 3 || argv[2][0] == '\0') {
      error = "--inspect takes one package";
      return false;
    }
    options.package = argv[2];
    return true;
  }
  if (first == "--extract") {
    options.mode = PackOptions::Mode::kExtract;
    // Exactly a package and a folder must follow, and both must be non-empty.
    if (argc != 4 || argv[2][0] == '\0' || argv[3][0] == '\0') {
      error = "--extract takes a package and a folder";
      return false;
    }
    options.package = argv[2];
    options.target = argv[3];
    return true;
  }
  options.mode = PackOptions::Mode::kBuild;
  // Build options are read from argv[1], so the first argument is itself one of them.
  return ParseBuild(argc, argv, options, error);
}
