/*
 * Parses a console-style argument vector for the one supported command, extraction, and hands the
 * archive path and output folder to ExtractSevenZipArchive. The narrow entry turns each OEM
 * argument into wide text and calls the wide entry. The wide entry checks the command, takes
 * exactly one archive and a -o folder, and ignores -p and -y. Every failure goes through Fail,
 * which fills the message, passes a SevenZip code to the error callback and returns a console exit
 * code.
 */
#include "install/seven_zip_console.h"

#include <cwchar>
#include <string>
#include <vector>

#include "install/seven_zip_extract.h"
#include "system/install_services.h"
#include "system/text_convert.h"

namespace {

// Two codes travel apart: `code` goes to the error callback and `exitCode` is returned. A null
// message and an empty error callback are both accepted.
int Fail(const SevenZipConsoleCallbacks& callbacks, std::string* message, int code,
         const std::string& reason, int exitCode) {
  if (message != nullptr) *message = reason;
  if (callbacks.error) callbacks.error(code);
  return exitCode;
}

}  // namespace

int SevenZipAloneMainW(int argc, const wchar_t* const argv[],
                       const SevenZipConsoleCallbacks& callbacks, std::string* message) {
  // argv[0] is the program name and argv[1] must be exactly "x"; below three arguments there is no
  // room for an archive.
  if (argc < 3 || argv == nullptr || argv[1] == nullptr || std::wcscmp(argv[1], L"x") != 0) {
    return Fail(callbacks, message, kSevenZipParamError, "Only the command x is supported",
                kSevenZipExitCommandLine);
  }
  const wchar_t* archive = nullptr;
  const wchar_t* folder = nullptr;
  for (int i = 2; i < argc; ++i) {
    const wchar_t* argument = argv[i];
    if (argument == nullptr) continue;
    // The folder is the text after the two-letter prefix, and a later -o replaces an earlier one.
    // A bare "-o" leaves an empty folder, which is refused below.
    if (std::wcsncmp(argument, L"-o", 2) == 0) {
      folder = argument + 2;
    } else if (std::wcsncmp(argument, L"-p", 2) == 0 || std::wcscmp(argument, L"-y") == 0) {
      // The decoder reads no encrypted archives, so a password changes
      // nothing; answering "yes" to overwriting is what it does anyway.
    } else if (argument[0] == L'-' || archive != nullptr) {
      // This branch takes any other dash argument and also a second plain argument, so exactly one
      // archive is accepted.
      return Fail(callbacks, message, kSevenZipParamError,
                  "Unsupported argument : " + WideToOem(argument), kSevenZipExitCommandLine);
    } else {
      archive = argument;
    }
  }
  if (archive == nullptr || folder == nullptr || *folder == L'\0') {
    return Fail(callbacks, message, kSevenZipParamError, "Archive or output folder missing",
                kSevenZipExitCommandLine);
  }
  std::string reason;
  const int result =
      ExtractSevenZipArchive(archive, folder, callbacks.progress, reason, callbacks.cancelled);
  if (result != kSevenZipOk) return Fail(callbacks, message, result, reason, kSevenZipExitFatal);
  return kSevenZipExitOk;
}

int SevenZipAloneMain(int argc, const char* const argv[], const SevenZipConsoleCallbacks& callbacks,
                      std::string* message) {
  std::vector<std::wstring> wide;
  std::vector<const wchar_t*> pointers;
  if (argv != nullptr && argc > 0) {
    wide.reserve(static_cast<size_t>(argc));
    // Null arguments become empty strings here but stay null pointers below, so the wide entry
    // skips them as it would in a wide caller's vector.
    for (int i = 0; i < argc; ++i) wide.push_back(argv[i] != nullptr ? OemToWide(argv[i]) : L"");
    for (int i = 0; i < argc; ++i)
      pointers.push_back(argv[i] != nullptr ? wide[i].c_str() : nullptr);
  }
  // A null argv stays null; argc is passed unchanged, and below three the wide entry fails before
  // it reads any pointer.
  return SevenZipAloneMainW(argc, argv != nullptr ? pointers.data() : nullptr, callbacks, message);
}
