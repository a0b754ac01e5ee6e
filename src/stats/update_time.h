// The "update_time" of the user-information answer: when the client took the
// answer, and whether a cached answer is recent enough to keep.
#pragma once
#include <cstdint>
#include <string>

// A cached answer older than this many days is fetched again.
constexpr int kCachedAnswerMaxAgeDays = 30;

// A day of the Gregorian calendar. Dates that parse lie in the years 1400
// to 9999.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the month's last day
  CalendarDate() = default;
  CalendarDate(int y, int m, int d) : year(y), month(m), day(d) {}
  bool operator==(const CalendarDate& other) const {
    return year == other.year && month == other.month && day == other.day;
  }
};

// Days since 1970-01-01 (negative before it), and the date `days` after it.
int64_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDayNumber(int64_t days);
// `date` moved by `days` (earlier when negative).
CalendarDate AddDays(const CalendarDate& date, int64_t days);

// Year, month and day in this order, separated by ",", "-", ".", " " or "/"
// (runs of them count as one); the month as a number or an English name or
// abbreviation in any case; anything after the day is ignored. False for a
// text that does not make a valid date.
bool ParseUpdateTime(const std::string& text, CalendarDate& date);

// year-month-day with the month's English three-letter abbreviation, e.g.
// "2024-Jan-05".
std::string FormatUpdateTime(const CalendarDate& date);

// Today's local date.
CalendarDate LocalToday();

// True when `text` parses and `today` minus that date is at most
// kCachedAnswerMaxAgeDays (a date after today also counts as recent).
bool IsRecentUpdateTime(const std::string& text, const CalendarDate& today);
