// orvane-pack: builds a setup package from an uninstaller and a folder,
// prints and checks a package's header, and unpacks a package with the
// setup's own reader and extractor. Exit codes: 0 done, 1 failed, 2 bad
// command line.
#include <iostream>
#include <memory>
#include <string>

#include "install/install_error.h"
#include "install/package_unpack.h"
#include "pack_options.h"
#include "package_builder.h"
#include "package_report.h"
#include "system/held_file.h"
#include "system/text_convert.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A usage mistake prints the usage text after the message; any other failure prints the message
// alone.
int Fail(int code, const std::string& message) {
  std::cerr << "orvane-pack: " << message << "\n";
  if (code == kExitUsage) std::cerr << "\n" << PackUsage();
  return code;
}

int Extract(const PackOptions& options) {
  // Both the folder and the package path are converted to wide strings, because the reader and the
  // extractor are given wide paths.
  const std::wstring folder = AnsiToWide(options.target);
  std::string openError;
  const std::unique_ptr<HeldFile> package =
      HeldFile::OpenForReading(AnsiToWide(options.package), openError);
  if (!package) return Fail(kExitFailed, "cannot open \"" + options.package + "\": " + openError);
  int archiverError = 0;
  const UnpackResult result = UnpackPackage(
      *package,
      [&archiverError](int code, int value, void*) {
        // Only the first archiver error reported is kept, and later ones are ignored.
        if (code == kUnpackArchiveError && archiverError == 0) archiverError = value;
      },
      folder.c_str(), true);
  if (result.code != kS_OK) {
    std::string message = "cannot unpack \"" + options.package + "\": error " +
                          std::to_string(result.error) + " (" + InstallErrorName(result.error) +
                          ")";
    // The archiver's code is added only when one was reported.
    if (archiverError != 0) message += ", archiver error " + std::to_string(archiverError);
    return Fail(kExitFailed, message);
  }
  std::cout << "unpacked " << options.package << " into " << options.target << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PackOptions options;
  std::string error;
  // A bad command line exits with code 2 and prints the usage text.
  if (!ParsePackOptions(argc, argv, options, error)) return Fail(kExitUsage, error);
  // Help is checked before the mode. ParsePackOptions sets help only when it is the first
  // argument.
  if (options.help) {
    std::cout << PackUsage();
    return 0;
  }
  switch (options.mode) {
    case PackOptions::Mode::kInspect:
      // A failed check exits with code 1, like any other failure.
      return InspectPackage(options.package, std::cout) ? 0 : kExitFailed;
    case PackOptions::Mode::kExtract:
      return Extract(options);
    case PackOptions::Mode::kBuild:
    // Any mode not listed is handled as a build.
    default:
      if (!BuildPackage(options, error)) return Fail(kExitFailed, error);
      std::cout << "wrote " << options.out << "\n";
      return 0;
  }
}
