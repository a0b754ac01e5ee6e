/*
 * Tests RunTokenChecker through injected wait and lookup calls and a captured log. When devcon.exe
 * is already in the folder, the step goes straight to the lookup. Otherwise it logs, waits 2000 ms
 * once and looks again. If the file is still absent, it logs the folder path and a listing of the
 * folder's programs, then runs the lookup anyway.
 */
#include "install/token_checker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unit/install/package_test_support.h"
#include "unit/system/machine_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// What one run left behind: its log lines, each requested wait in milliseconds, and each folder
// passed to the lookup, narrowed to ANSI for comparison.
struct TokenRun {
  std::vector<std::string> lines;
  std::vector<unsigned> waits;
  std::vector<std::string> lookups;
};

// Runs the step on `folder`; `duringWait` runs inside the 2-second wait.
TokenRun RunOn(const std::string& folder, const std::function<void()>& duringWait = nullptr) {
  TokenRun run;
  LogCapture log;
  TokenCheckerCalls calls;
  // Records the wait instead of sleeping. The hook runs here, so a file written inside it is seen
  // by the second look.
  calls.wait = [&](unsigned ms) {
    run.waits.push_back(ms);
    if (duringWait) duringWait();
  };
  calls.lookUpCookieToken = [&](const std::wstring& f) { run.lookups.push_back(WideToAnsi(f)); };
  RunTokenChecker(AnsiToWide(folder), calls);
  run.lines = log.Lines();
  return run;
}

TEST(TokenCheckerTest, PresentCheckerGoesStraightToTheLookup) {
  const std::string folder = Scratch("token_present");
  WriteBytes(folder + "/devcon.exe", "MZ");
  const TokenRun run = RunOn(folder);
  EXPECT_TRUE(run.lines.empty());
  EXPECT_TRUE(run.waits.empty());
  // The lookup receives the folder with a trailing slash appended.
  EXPECT_EQ(run.lookups, std::vector<std::string>{folder + "/"});
}

TEST(TokenCheckerTest, CheckerThatAppearsDuringTheWaitIsEnough) {
  const std::string folder = Scratch("token_late");
  const TokenRun run = RunOn(folder, [&] { WriteBytes(folder + "/devcon.exe", "MZ"); });
  EXPECT_EQ(run.lines, std::vector<std::string>{"TokenChecker not found,wait 2 s\n"});
  EXPECT_EQ(run.waits, std::vector<unsigned>{2000});
  EXPECT_EQ(run.lookups, std::vector<std::string>{folder + "/"});
}

// A missing checker is logged with the folder's programs; the lookup runs anyway.
TEST(TokenCheckerTest, MissingCheckerIsLoggedWithTheFolderPrograms) {
  const std::string folder = Scratch("token_missing");
  const std::string notFound = "TokenChecker not found," + folder + "/\n";
  {
    const TokenRun run = RunOn(folder);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"TokenChecker not found,wait 2 s\n", notFound, "empty\n"}));
    EXPECT_EQ(run.lookups.size(), 1u);
  }
  {
    // Only the .exe appears in the listing, its name followed by a bar; the text file is left out.
    WriteBytes(folder + "/Orvane Downloader.exe", "MZ");
    WriteBytes(folder + "/readme.txt", "not a program");
    const TokenRun run = RunOn(folder);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"TokenChecker not found,wait 2 s\n", notFound,
                                                   "Orvane Downloader.exe|\n"}));
  }
  {
    // A folder that does not exist gives a listing-failure line in place of names.
    const std::string gone = folder + "/gone";
    const TokenRun run = RunOn(gone);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"TokenChecker not found,wait 2 s\n",
                                                   "TokenChecker not found," + gone + "/\n",
                                                   "get install file list not fail\n"}));
    EXPECT_EQ(run.lookups, std::vector<std::string>{gone + "/"});
  }
}

}  // namespace
