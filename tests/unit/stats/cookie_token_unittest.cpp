// The cookie-token step: when it runs, what it records and logs, and the
// token step's look for the product's token checker.
#include "stats/cookie_token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "install/token_checker.h"
#include "stats/stats_record.h"
#include "stats/user_token.h"
#include "system/debug_switches.h"
#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

// The installation's token step (the one path there is) with the cookie-token
// lookup of `identity`.
TokenCheckerCalls StepCalls(StatsIdentity& identity, std::chrono::milliseconds wait) {
  TokenCheckerCalls calls;
  // The lookup holds `identity` by reference, so the identity must outlive every call made through
  // the returned calls; each test passes its own fixture member or local.
  calls.lookUpCookieToken = [&identity](const std::wstring& folder) {
    LookUpCookieToken(identity, WideToAnsi(folder));
  };
  // The checker's own argument is ignored and a fixed sleep is used, so passing zero lets the
  // checker's wait step run at once.
  calls.wait = [wait](unsigned) { std::this_thread::sleep_for(wait); };
  return calls;
}

namespace fs = std::filesystem;

// The exact log line, trailing space and newline included, that the lookup writes when it asks the
// client; tests count it to tell whether the client was asked.
constexpr char kCookieLine[] = "Get Token From Cookies return: 0 \n";

// Starts and ends each case without a user token or a debug file.
class CookieTokenTest : public ::testing::Test {
 protected:
  // Clearing the cached token and deleting the debug file stops a token or switch left by one case
  // from changing whether another case's lookup asks the client; TearDown repeats the same
  // clean-up.
  void SetUp() override {
    SetCachedToken("");
    DeleteFileAt(GetDebugConfigPath());
  }
  void TearDown() override { SetUp(); }

  // ASSERT_TRUE in this void helper returns only from the helper on failure, so the calling test
  // carries on after the failure is recorded.
  static void WriteDebugFile(const std::string& body) {
    ASSERT_TRUE(WriteWholeFile(GetDebugConfigPath(), body));
  }

  // Its user information is not ready until a test calls MarkUserInfoReady, and the lookup waits
  // for that.
  StatsIdentity identity_{"orvane-downloader.example", "1061", "orvane_downloader", false};
};

size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// A cached token with ready user information makes the lookup return without asking the client:
// nothing is marked used, the error stays 0 and no cookie line is logged.
TEST_F(CookieTokenTest, ServiceTokenEndsTheStep) {
  SetCachedToken("T1");
  identity_.MarkUserInfoReady();
  LogCapture log;
  LookUpCookieToken(identity_, "/opt/product/");
  EXPECT_FALSE(identity_.CookieTokenUsed());
  EXPECT_EQ(identity_.CookieTokenError(), 0);
  EXPECT_EQ(CountOf(log.Lines(), kCookieLine), 0u);
}

// With no cached token the client is asked once, and its answer 0 overwrites the preset error 7.
TEST_F(CookieTokenTest, WithoutTokenTheClientIsAsked) {
  identity_.MarkUserInfoReady();
  identity_.SetCookieTokenError(7);  // the client's answer replaces it
  LogCapture log;
  LookUpCookieToken(identity_, "/opt/product/");
  EXPECT_TRUE(identity_.CookieTokenUsed());
  EXPECT_EQ(identity_.CookieTokenError(), 0);
  EXPECT_EQ(CountOf(log.Lines(), kCookieLine), 1u);
}

TEST_F(CookieTokenTest, DebugSwitchRunsItDespiteAToken) {
  SetCachedToken("T1");
  identity_.MarkUserInfoReady();
  // The switch is read from the [root] section of the debug file and forces the client lookup even
  // though a token is cached.
  WriteDebugFile("[root]\ntest_token_from_cookies=1\n");
  LogCapture log;
  LookUpCookieToken(identity_, "/opt/product/");
  EXPECT_TRUE(identity_.CookieTokenUsed());
  EXPECT_EQ(CountOf(log.Lines(), kCookieLine), 1u);

  // Only the value 1 switches it on.
  StatsIdentity fresh{"orvane-downloader.example", "1061", "orvane_downloader", false};
  // A new identity is needed because identity_ already records the cookie token as used.
  fresh.MarkUserInfoReady();
  WriteDebugFile("[root]\ntest_token_from_cookies=2\n");
  LookUpCookieToken(fresh, "/opt/product/");
  EXPECT_FALSE(fresh.CookieTokenUsed());
}

// The 500 ms sleep gives the thread time to finish if the lookup did not wait; done still being
// false then shows it is blocked on the user information.
TEST_F(CookieTokenTest, WaitsForTheUserInformation) {
  std::atomic<bool> done{false};
  std::thread step([&] {
    LookUpCookieToken(identity_, "/opt/product/");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(identity_.CookieTokenUsed());
  identity_.MarkUserInfoReady();
  // Joining before the checks makes sure the lookup has finished and its flag is set.
  step.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(identity_.CookieTokenUsed());
}

// The cached token makes each lookup triggered by the checker end at once, so the log holds only
// the checker's own lines.
TEST_F(CookieTokenTest, TokenStepLooksForTheChecker) {
  identity_.MarkUserInfoReady();
  SetCachedToken("T1");  // the lookup itself ends at once
  const fs::path folder = fs::path(MachineRoot()) / "Program Files" / "Orvane Downloader";
  fs::create_directories(folder);
  const std::wstring wideFolder = AnsiToWide(folder.string());
  // The folder as the checker prints it, with a trailing slash even though wideFolder has none.
  const std::string shown = folder.string() + "/";
  const struct {
    const char* what;
    std::vector<const char*> files;
    std::vector<std::string> lines;
  } kCases[] = {
      {"checker present: nothing logged", {"devcon.exe", "other.exe"}, {}},
      {"no executables",
       {"readme.txt"},
       {"TokenChecker not found,wait 2 s\n", "TokenChecker not found," + shown + "\n", "empty\n"}},
      {"the executables listed, each with its bar",
       {"Orvane Downloader.exe", "uninstall.exe", "LOUD.EXE", "notes.txt"},
       {"TokenChecker not found,wait 2 s\n", "TokenChecker not found," + shown + "\n",
        "LOUD.EXE|Orvane Downloader.exe|uninstall.exe|\n"}},
  };
  // Each case rebuilds the folder from nothing so files from an earlier case cannot show up in its
  // listing.
  for (const auto& c : kCases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* file : c.files) std::ofstream(folder / file) << "x";
    LogCapture log;
    // The checker logs the wait line, then the folder, then either "empty" or the .exe names (any
    // case of the extension) sorted by byte, each followed by a bar; devcon.exe present means no
    // lines at all.
    RunTokenChecker(wideFolder, StepCalls(identity_, std::chrono::milliseconds(0)));
    EXPECT_EQ(log.Lines(), c.lines) << c.what;
  }

  // A folder that is not there cannot be searched.
  fs::remove_all(folder);
  LogCapture log;
  // Even with a trailing slash passed in, the folder is shown with one slash, and a missing folder
  // ends with the list-failure line in place of a file list.
  RunTokenChecker(wideFolder + L"/", StepCalls(identity_, std::chrono::milliseconds(0)));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TokenChecker not found,wait 2 s\n",
                                                   "TokenChecker not found," + shown + "\n",
                                                   "get install file list not fail\n"}));
}

TEST_F(CookieTokenTest, TokenStepWaitsOnceForTheChecker) {
  identity_.MarkUserInfoReady();
  SetCachedToken("T1");
  const fs::path folder = fs::path(MachineRoot()) / "Program Files" / "Late";
  fs::create_directories(folder);
  // The checker arrives during the wait: only the first line is logged.
  TokenCheckerCalls calls = StepCalls(identity_, std::chrono::milliseconds(0));
  int waits = 0;
  // The first wait creates devcon.exe, so the checker's second look finds it; waits ending at 1
  // shows the checker waits only once before its second look.
  calls.wait = [&](unsigned) {
    if (waits++ == 0) std::ofstream(folder / "devcon.exe") << "x";
  };
  LogCapture log;
  RunTokenChecker(AnsiToWide(folder.string()), calls);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TokenChecker not found,wait 2 s\n"}));
}

}  // namespace
