/*
 * Checks SplitCommandLine against the argument rules of a Windows program's C runtime. Spaces and
 * tabs separate arguments, and quotes group text and join it to the text beside it. Backslashes
 * are literal unless a quote follows them: 2n backslashes give n and let the quote open or close a
 * group, while 2n+1 give n and a literal quote. Inside quotes, "" is one literal quote.
 */
#include "system/host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, SplitsAsAWindowsProgramsRuntime) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> arguments;
  };
  const Case cases[] = {
      {L"", {}},
      {L"   \t ", {}},
      {L"/install --app-from official", {L"/install", L"--app-from", L"official"}},
      {L"/install /add_plan /new  --app-from official /time:42 ",
       {L"/install", L"/add_plan", L"/new", L"--app-from", L"official", L"/time:42"}},
      {L"\"C:\\Program Files\\a b\" x", {L"C:\\Program Files\\a b", L"x"}},
      {L"a\"b c\"d", {L"ab cd"}},
      {L"\"\"", {L""}},
      {L"C:\\dir\\ end", {L"C:\\dir\\", L"end"}},        // lone backslashes are literal
      {L"\"C:\\dir\\\\\" end", {L"C:\\dir\\", L"end"}},  // 2n backslashes, then a quote
      {L"a\\\"b", {L"a\"b"}},                            // 2n+1: a literal quote
      {L"a\\\\\\\"b", {L"a\\\"b"}},
      {L"\"a\"\"b\" c", {L"a\"b", L"c"}},  // "" inside quotes
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

}  // namespace
