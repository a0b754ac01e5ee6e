// The 7-Zip console entry, run in the same process: it takes an argument
// vector as the console archiver's main does, and reports progress and
// errors to two callbacks. Only extraction is offered:
//   [program, "x", ARCHIVE, "-oFOLDER", optional "-pPASSWORD", optional "-y"]
// Paths are narrow text in the OEM code page, or wide text through
// SevenZipAloneMainW.
#pragma once
#include <functional>
#include <string>

struct SevenZipConsoleCallbacks {
  std::function<void(int position)> progress;  // unpacked share in percent
  std::function<void(int code)> error;         // a SevenZipResult
  std::function<bool()> cancelled;             // asked before each file; may be empty
};

// The console archiver's exit codes.
constexpr int kSevenZipExitOk = 0;
constexpr int kSevenZipExitFatal = 2;
constexpr int kSevenZipExitCommandLine = 7;

// `message` (may be null) receives the reason of a failure.
int SevenZipAloneMain(int argc, const char* const argv[], const SevenZipConsoleCallbacks& callbacks,
                      std::string* message);

// The same over a wide argument vector (UTF-16 on Windows), so paths outside
// the OEM code page reach the extractor as they are. The narrow entry turns
// its arguments into wide text and calls this one.
int SevenZipAloneMainW(int argc, const wchar_t* const argv[],
                       const SevenZipConsoleCallbacks& callbacks, std::string* message);
