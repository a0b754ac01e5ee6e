#include "system/platform_misc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "system/tick_count.h"
#include "unit/system/machine_test_support.h"

namespace {

// A debug file as a user would write it: CR LF line ends, mixed case,
// blanks around the equals sign.
constexpr char kProfile[] =
    "; written by hand\r\n"
    "[Root]\r\n"
    "Show_Info_View = 1\r\n"
    "setup_test_mode=12abc\r\n"
    "negative=-7\r\n"
    "plus=+5\r\n"
    "word=abc\r\n"
    "empty=\r\n"
    "spaces=   3   \r\n"
    "twice=1\r\n"
    "twice=2\r\n"
    "[other]\r\n"
    "only_other=4\r\n";

class ProfileIntTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = AnsiToWide(MachineRoot() + "/profile_int_test.ini");
    ASSERT_TRUE(WriteWholeFile(path_, kProfile));
  }
  void TearDown() override { DeleteFileAt(path_); }

  std::wstring path_;
};

TEST_F(ProfileIntTest, ReadsLikeGetPrivateProfileInt) {
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    int expected;
  };
  const Case cases[] = {
      {L"root", L"show_info_view", 1},    // section and key without regard to case
      {L"ROOT", L"SETUP_TEST_MODE", 12},  // leading digits only
      {L"Root", L"negative", -7},
      {L"Root", L"plus", 5},
      {L"Root", L"word", 0},    // present but no digits
      {L"Root", L"empty", 99},  // empty value: the default
      {L"Root", L"spaces", 3},
      {L"Root", L"twice", 1},  // the first occurrence
      {L"Root", L"missing", 99},
      {L"Root", L"only_other", 99},  // belongs to another section
      {L"other", L"only_other", 4},
      {L"nowhere", L"show_info_view", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(std::wstring(c.section) + L"/" + c.key));
    EXPECT_EQ(ReadProfileInt(path_, c.section, c.key, 99), c.expected);
  }
}

TEST_F(ProfileIntTest, MissingFileGivesTheDefault) {
  const std::wstring missing = AnsiToWide(MachineRoot() + "/no_such_profile.ini");
  EXPECT_EQ(ReadProfileInt(missing, L"root", L"show_info_view", 0), 0);
  EXPECT_EQ(ReadProfileInt(missing, L"root", L"show_info_view", -3), -3);
}

TEST(EnvironmentTextTest, MachineSettingsOverTheRealEnvironment) {
  constexpr char kName[] = "ORVANE_ENVIRONMENT_TEXT_TEST";
  struct Case {
    const char* name;
    const char* ini;
    const char* real;  // null: not in the real environment
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"machine sets it", "env.ORVANE_ENVIRONMENT_TEXT_TEST=from machine\n", "real", true,
       "from machine"},
      {"machine unsets it", "env.ORVANE_ENVIRONMENT_TEXT_TEST=\n", "real", false, ""},
      {"real environment", "", "real", true, "real"},
      {"empty in the real environment", "", "", false, ""},
      {"nowhere", "", nullptr, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMachineIni machine(c.ini);
    if (c.real != nullptr) {
      setenv(kName, c.real, 1);
    } else {
      unsetenv(kName);
    }
    std::string value;
    EXPECT_EQ(GetEnvironmentText(kName, value), c.found);
    EXPECT_EQ(value, c.value);  // untouched when not found
    unsetenv(kName);
  }
}

TEST(ModuleFilePathTest, IsTheRunningExecutable) {
  const std::wstring path = GetModuleFilePath();
  ASSERT_FALSE(path.empty());
  const std::filesystem::path module(WideToAnsi(path));
  EXPECT_TRUE(module.is_absolute());
  EXPECT_TRUE(std::filesystem::equivalent(module, "/proc/self/exe"));
}

TEST(CryptoRandomTest, FillsTheWholeBuffer) {
  // 4,096 bytes that all stay zero after a fill would mean the fill did nothing.
  std::string first(4096, '\0'), second(4096, '\0');
  ASSERT_TRUE(FillCryptoRandom(&first[0], first.size()));
  ASSERT_TRUE(FillCryptoRandom(&second[0], second.size()));
  EXPECT_NE(first, second);
  EXPECT_NE(first.find_first_not_of('\0', 4000), std::string::npos);  // the tail too
}

TEST(TickCountTest, CountsMilliseconds) {
  const uint32_t before = GetTickCount32();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint32_t elapsed = GetTickCount32() - before;  // unsigned: wrap-safe
  EXPECT_GE(elapsed, 50u);
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace
