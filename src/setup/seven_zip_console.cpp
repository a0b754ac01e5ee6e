/*
 * Runs a 7-Zip-style command line limited to extraction and turns the outcome into a process exit
 * code. After "x" it takes one archive and a "-o" folder, and it accepts and ignores "-p…" and
 * "-y". Each refusal or failure goes through Fail, which fills the optional message and informs
 * the error callback.
 */
#include "setup/seven_zip_console.h"

#include <cstring>

#include "setup/seven_zip_extract.h"
#include "system/install_services.h"

namespace {

// Returns exitCode so callers can return its result directly; the message pointer and the callback
// may each be absent.
int Fail(const SevenZipConsoleCallbacks& callbacks, std::string* message, int code,
         const std::string& reason, int exitCode) {
  if (message != nullptr) *message = reason;
  if (callbacks.error) callbacks.error(code);
  return exitCode;
}

}  // namespace

int SevenZipAloneMain(int argc, const char* const argv[], const SevenZipConsoleCallbacks& callbacks,
                      std::string* message) {
  if (argc < 3 || argv == nullptr || argv[1] == nullptr || std::strcmp(argv[1], "x") != 0) {
    return Fail(callbacks, message, kSevenZipParamError, "Only the command x is supported",
                kSevenZipExitCommandLine);
  }
  const char* archive = nullptr;
  const char* folder = nullptr;
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument == nullptr) continue;
    // The folder is the text right after "-o", so "-oC:\out" gives "C:\out", and a bare "-o"
    // leaves an empty folder that is refused after the loop.
    if (std::strncmp(argument, "-o", 2) == 0) {
      folder = argument + 2;
    } else if (std::strncmp(argument, "-p", 2) == 0 || std::strcmp(argument, "-y") == 0) {
      // The decoder reads no encrypted archives, so a password changes
      // nothing; answering "yes" to overwriting is what it does anyway.
    } else if (argument[0] == '-' || archive != nullptr) {
      // A second archive name is refused like an unknown option.
      return Fail(callbacks, message, kSevenZipParamError,
                  std::string("Unsupported argument : ") + argument, kSevenZipExitCommandLine);
    } else {
      archive = argument;
    }
  }
  if (archive == nullptr || folder == nullptr || *folder == '\0') {
    return Fail(callbacks, message, kSevenZipParamError, "Archive or output folder missing",
                kSevenZipExitCommandLine);
  }
  std::string reason;
  const int result =
      ExtractSevenZipArchive(OemToWide(archive), OemToWide(folder), callbacks.progress, reason);
  // Every extraction failure, including an unsafe-entry refusal, becomes the fatal exit code,
  // while the callback gets the specific result.
  if (result != kSevenZipOk) return Fail(callbacks, message, result, reason, kSevenZipExitFatal);
  return kSevenZipExitOk;
}
