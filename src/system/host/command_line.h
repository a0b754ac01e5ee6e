// Splitting a Windows command line into arguments: how the host stand-in
// starts a program the way Windows would hand it its parameters.
#pragma once
#include <string>
#include <vector>

// The arguments of `commandLine` as the C runtime of a Windows program splits
// them: blanks and tabs separate; double quotes group; 2n backslashes before a
// quote give n backslashes and the quote groups, 2n+1 give n backslashes and
// a literal quote; other backslashes are literal; "" inside quotes is a
// literal quote.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
