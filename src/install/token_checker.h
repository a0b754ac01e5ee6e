// The token step after the installation: it waits briefly for the product's
// token checker ("devcon.exe") to appear in the program folder, logs what
// the folder holds when it does not, and then looks up the cookie token.
#pragma once
#include <functional>
#include <string>

struct TokenCheckerCalls {
  // The cookie-token lookup of the statistics identity, given the program
  // folder with a trailing separator.
  std::function<void(const std::wstring& folder)> lookUpCookieToken;
  std::function<void(unsigned milliseconds)> wait;
};

// Runs the step on the calling thread.
void RunTokenChecker(const std::wstring& programFolder, const TokenCheckerCalls& calls);
