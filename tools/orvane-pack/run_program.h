// Running another program with an argument vector: no shell, nothing from
// the command line spliced into a command text.
#pragma once
#include <string>
#include <vector>

// Runs argv[0] (looked up in PATH) with `argv` in `folder`; its standard
// output goes to standard error. The program's exit code, or -1 when it
// could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, const std::string& folder);
