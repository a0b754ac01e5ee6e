// The run options: two words a distributor may put into the setup file's
// name, and the origin of the setup. Filled once when the window opens.
#pragma once
#include <string>

struct RunOptions {
  std::string installOption;
  std::string installSource;
  std::string appFrom;
};

// Parses the file name of `modulePath` (folder and extension dropped):
// "<name>_<option words>_<number>_<source words>.exe". Both texts stay empty
// unless a number part is present.
void ParseSetupFileNameFrom(const std::wstring& modulePath, RunOptions& options);
// The same for the running executable.
void ParseSetupFileName(RunOptions& options);
