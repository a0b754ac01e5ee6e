/*
 * Checks the text formatters and the two random hex generators. Byte counts become Byte, KB or MB
 * text with two decimals, second counts become hours:minutes:seconds, and local date-times become
 * year-month-day_hour:minute:second. One of the random generators remembers its latest value. Each
 * table test runs every case under SCOPED_TRACE, so a failure names its input.
 */
#include "system/format_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

namespace {

// The cases pin the switch points: 1024 still shows in bytes and 1025 already shows KB, which
// stays up to 1048576 ("1024.00KB"); MB starts at 1048577. The largest uint32_t gives "4096.00MB",
// so MB is the top unit. Example: 1536 / 1024 = 1.5 gives "1.50KB".
TEST(FormatSizeTextTest, UnitBoundaries) {
  struct Case {
    uint32_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0Byte"},
      {1, "1Byte"},
      {1024, "1024Byte"},
      {1025, "1.00KB"},
      {1536, "1.50KB"},
      {1048576, "1024.00KB"},
      {1048577, "1.00MB"},
      {5 * 1048576 + 524288, "5.50MB"},
      {0xFFFFFFFFu, "4096.00MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatSizeText(c.bytes), c.text);
  }
}

TEST(FormatSizeTextTest, BufferVariantClearsTheWholeBuffer) {
  // The buffer is filled with 'x' first so that any byte the formatter leaves unwritten would
  // show; the loop then demands zeros from the end of the text to the end of the buffer, not just
  // one terminator.
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  FormatSizeText(1025, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "1.00KB");
  for (size_t i = std::strlen("1.00KB"); i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], '\0') << "at " << i;
  }
}

TEST(FormatSizeTextTest, BufferVariantCutsToTheBuffer) {
  // With only five bytes, "1.00MB" is cut to its first four characters plus the terminator instead
  // of running past the buffer.
  char buffer[5];
  std::memset(buffer, 'x', sizeof buffer);
  FormatSizeText(1048577, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "1.00");
}

// Hours are not wrapped at 24 (360000 s gives "100:00:00"), and any negative count, down to
// INT64_MIN, gives an empty string. Example: 3725 s = 1 h, 2 min, 5 s gives "01:02:05".
TEST(FormatDurationTextTest, HoursMinutesSeconds) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00:00"},       {59, "00:00:59"},   {60, "00:01:00"},
      {3599, "00:59:59"},    {3725, "01:02:05"}, {86399, "23:59:59"},
      {360000, "100:00:00"}, {-1, ""},           {INT64_MIN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatDurationText(c.seconds), c.text);
  }
}

// Single-digit fields are zero-padded to two digits, and the date and time are joined by an
// underscore.
TEST(FormatDateTimeTextTest, FixedTime) {
  EXPECT_EQ(FormatDateTimeText(LocalDateTime{2022, 1, 9, 7, 5, 3}), "2022-01-09_07:05:03");
  EXPECT_EQ(FormatDateTimeText(LocalDateTime{1999, 12, 31, 23, 59, 59}), "1999-12-31_23:59:59");
}

// The no-argument form reads the current local time, so only its shape and plausible ranges can be
// checked.
TEST(FormatDateTimeTextTest, NowHasTheSameForm) {
  const LocalDateTime before = GetLocalDateTime();
  const std::string text = FormatDateTimeText();
  std::smatch parts;
  ASSERT_TRUE(
      std::regex_match(text, parts, std::regex(R"((\d{4})-(\d\d)-(\d\d)_(\d\d):(\d\d):(\d\d))")))
      << text;
  const int month = std::stoi(parts[2]);
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  // The year can only have moved on between the two readings.
  EXPECT_GE(std::stoi(parts[1]), before.year);
  EXPECT_LE(std::stoi(parts[1]), before.year + 1);
}

// Eight calls must give eight distinct texts, and the set's size catches any repeat.
TEST(NewGuidTextTest, ThirtyTwoUpperCaseDigitsEachTimeNew) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const std::string text = NewGuidText();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{32}"))) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 8u);
}

// LastRandomToken follows whichever token NewRandomToken produced most recently, so it changes
// after every call.
TEST(NewRandomTokenTest, ThirtyTwoLowerCaseDigitsAndKeptAsTheLast) {
  const std::string first = NewRandomToken();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
  EXPECT_EQ(LastRandomToken(), first);
  const std::string second = NewRandomToken();
  EXPECT_TRUE(std::regex_match(second, std::regex("[0-9a-f]{32}"))) << second;
  EXPECT_NE(second, first);
  EXPECT_EQ(LastRandomToken(), second);
}

}  // namespace
