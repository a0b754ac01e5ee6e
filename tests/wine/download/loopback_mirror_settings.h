// What tests/wine/run_win32_unittests hands the engine tests through the
// environment (the loopback mirrors and their descriptor), and the small
// text helpers they read it with.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "download/mirror_url.h"
#include "system/platform_misc.h"

namespace wine_engine_test {

// The value of a variable the wrapper sets; a failure naming it when absent.
inline testing::AssertionResult Setting(const char* name, std::string& value) {
  if (GetEnvironmentText(name, value) && !value.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << name << " is not set: run this binary through tests/wine/run_win32_unittests, "
         << "which starts the loopback mirrors and writes their descriptor";
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t to = std::min(text.find(separator, from), text.size());
    if (to > from) parts.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}

// "http://HOST:PORT" → "HOST:PORT", the host text the engine keeps.
inline std::string HostText(const std::string& baseUrl) {
  return GetHostFromUrl(baseUrl + "/download/");
}

}  // namespace wine_engine_test
