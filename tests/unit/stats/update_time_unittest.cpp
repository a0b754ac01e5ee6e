// The date of a cached answer: the formats it is read in and the 30-day rule.
#include "stats/update_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using date = CalendarDate;

TEST(UpdateTimeTest, ParsesYearMonthDayInEveryAcceptedForm) {
  const struct {
    const char* text;
    date expected;
  } kCases[] = {
      {"2024-Jan-05", date(2024, 1, 5)},
      {"2024-01-05", date(2024, 1, 5)},
      {"2024/1/5", date(2024, 1, 5)},
      {"2024.12.31", date(2024, 12, 31)},
      {"2024 Feb 29", date(2024, 2, 29)},
      {"2024,mar,01", date(2024, 3, 1)},
      {"2024-JUNE-10", date(2024, 6, 10)},
      {"2024-september-10", date(2024, 9, 10)},
      // Runs of separators count as one; leading ones are skipped.
      {" 2024--Jan//05", date(2024, 1, 5)},
      // Whatever follows the day is not read.
      {"2024-01-05 12:00:00", date(2024, 1, 5)},
      // The calendar's bounds: years 1400 to 9999, leap days by the
      // Gregorian rule; leading zeros are read as digits.
      {"1400-Jan-01", date(1400, 1, 1)},
      {"9999-12-31", date(9999, 12, 31)},
      {"2000-02-29", date(2000, 2, 29)},
      {"02024-01-005", date(2024, 1, 5)},
  };
  for (const auto& c : kCases) {
    date parsed;
    EXPECT_TRUE(ParseUpdateTime(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed, c.expected) << c.text;
  }
}

TEST(UpdateTimeTest, RefusesWhatIsNoDate) {
  const char* const kTexts[] = {
      "",
      "yesterday",
      "2024",
      "2024-01",
      "2023-02-29",   // not a leap year
      "2024-13-01",   // no such month
      "2024-Foo-01",  // no such month name
      "2024-01-32",
      "05-01-2024",  // day first: year 5 is out of range
      "2024-01-05T10:00:00",
      "2024:01:05",
      "1399-12-31",
      "10000-01-01",
      "65536-01-01",
      "2100-02-29",  // a century that is no leap year
      "2024-00-10",
      "2024-01-00",
      "2024-04-31",
  };
  for (const char* text : kTexts) {
    date parsed(2000, 1, 1);
    EXPECT_FALSE(ParseUpdateTime(text, parsed)) << text;
    EXPECT_EQ(parsed, date(2000, 1, 1)) << text;
  }
}

// The cached answer is anyone's to write. Found by fuzzing: the date
// parser's number conversion overflowed on a part holding other characters
// than digits (bytes beyond ASCII, quotes), so such parts make no date, while
// after the day nothing is read.
TEST(UpdateTimeTest, RefusesPartsThatAreNoNumberOrMonth) {
  const char* const kTexts[] = {
      "\xd8\xb2\x30\xff\x32\x32\x35\x32\x34\x20\x33\x2f\x31\x32\x2f\xff\x20\x61\xff",
      "2024-\xff\x31-05",
      "2024-01-0\xb5",
      "\xc3\xa9\x32\x30\x32\x34-01-05",
      "2024-J\xc3\xa4n-05",
      "\"\"\"2024-01-05",
      "2024-\"\"\"\"\"1-05",
      "2024-01-\"\"\"\"05",
      "+2024-01-05",
      "2024-01-+5",
  };
  for (const char* text : kTexts) {
    date parsed(2000, 1, 1);
    EXPECT_FALSE(ParseUpdateTime(text, parsed)) << text;
    EXPECT_EQ(parsed, date(2000, 1, 1)) << text;
  }
  date parsed;
  EXPECT_TRUE(ParseUpdateTime("2024-01-05 \xe6\x97\xa5\xff", parsed));
  EXPECT_EQ(parsed, date(2024, 1, 5));
}

TEST(UpdateTimeTest, FormatsWithTheMonthAbbreviation) {
  EXPECT_EQ(FormatUpdateTime(date(2024, 1, 5)), "2024-Jan-05");
  EXPECT_EQ(FormatUpdateTime(date(1999, 12, 31)), "1999-Dec-31");
  date parsed;
  ASSERT_TRUE(ParseUpdateTime(FormatUpdateTime(date(2030, 7, 9)), parsed));
  EXPECT_EQ(parsed, date(2030, 7, 9));
}

// Day numbers (days since 1970-01-01) and moving by days across the month,
// year, leap-day and century boundaries.
TEST(UpdateTimeTest, CountsDaysAcrossTheCalendar) {
  const struct {
    date when;
    int64_t number;
  } kNumbers[] = {
      {date(1970, 1, 1), 0},       {date(2000, 3, 1), 11017},     {date(2100, 3, 1), 47541},
      {date(1400, 1, 1), -208188}, {date(9999, 12, 31), 2932896},
  };
  for (const auto& c : kNumbers) {
    EXPECT_EQ(DayNumber(c.when), c.number) << FormatUpdateTime(c.when);
    EXPECT_EQ(DateOfDayNumber(c.number), c.when) << c.number;
  }
  const struct {
    date from;
    int64_t days;
    date to;
  } kMoves[] = {
      {date(2100, 2, 28), 1, date(2100, 3, 1)},    {date(2024, 2, 28), 1, date(2024, 2, 29)},
      {date(2000, 2, 28), 1, date(2000, 2, 29)},   {date(2024, 12, 31), 1, date(2025, 1, 1)},
      {date(2024, 3, 1), -1, date(2024, 2, 29)},   {date(2023, 3, 1), -1, date(2023, 2, 28)},
      {date(2024, 3, 10), -400, date(2023, 2, 4)},
  };
  for (const auto& c : kMoves) {
    EXPECT_EQ(AddDays(c.from, c.days), c.to) << FormatUpdateTime(c.from) << " " << c.days;
  }
}

TEST(UpdateTimeTest, RecentForThirtyDaysOldForThirtyOne) {
  const date today(2024, 3, 10);
  const struct {
    date when;
    bool recent;
  } kCases[] = {
      {today, true},
      {AddDays(today, -1), true},
      {AddDays(today, -30), true},  // 2024-Feb-09: across the leap day
      {AddDays(today, -31), false},
      {AddDays(today, -400), false},
      // A date after today is not old.
      {AddDays(today, 5), true},
  };
  for (const auto& c : kCases) {
    const std::string text = FormatUpdateTime(c.when);
    EXPECT_EQ(IsRecentUpdateTime(text, today), c.recent) << text;
  }
  EXPECT_FALSE(IsRecentUpdateTime("not a date", today));
  EXPECT_FALSE(IsRecentUpdateTime("", today));
}

}  // namespace
