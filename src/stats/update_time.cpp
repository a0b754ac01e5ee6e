/*
 * Parses, compares and formats update_time dates. ParseUpdateTime splits the text with DateParts,
 * reads the parts with ReadNumber and ReadMonth, then checks the ranges and the month's length.
 * IsRecentUpdateTime compares day numbers against the cache age limit. DayNumber and
 * DateOfDayNumber are inverses built on a year that starts in March, which puts the leap day at
 * the year's end.
 */
#include "stats/update_time.h"

#include <cstdio>
#include <string>
#include <vector>

#include "system/format_text.h"

namespace {

constexpr int kFirstYear = 1400;
constexpr int kLastYear = 9999;
constexpr const char* kMonthNames[12][2] = {
    {"jan", "january"},   {"feb", "february"}, {"mar", "march"},    {"apr", "april"},
    {"may", "may"},       {"jun", "june"},     {"jul", "july"},     {"aug", "august"},
    {"sep", "september"}, {"oct", "october"},  {"nov", "november"}, {"dec", "december"}};
constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Indexes kDays unchecked; in ParseUpdateTime the month range tests come first in the ||, so
  // only months 1 to 12 reach it.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The first three runs of characters between the separators (",", "-", ".",
// " ", "/"); what follows the third is not read.
std::vector<std::string> DateParts(const std::string& text) {
  static const std::string kSeparators = ",-. /";
  // Starts with one empty part, and separators met while it is still empty (leading or repeated
  // ones) add nothing. For 2024--Jan-05 10:00 the parts are 2024, Jan and 05, and the space after
  // 05 stops the loop.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (kSeparators.find(c) == std::string::npos) {
      parts.back() += c;
    } else if (!parts.back().empty()) {
      if (parts.size() == 3) break;
      parts.emplace_back();
    }
  }
  // Drops the empty part a trailing separator leaves; an empty text thus gives no parts.
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

// Digits only, at most 65535 (what a 16-bit field holds; larger is no date).
bool ReadNumber(const std::string& part, int& value) {
  if (part.empty()) return false;
  long number = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    // Checked after every digit, so long cannot overflow and leading zeros pass; 65536 fails.
    if (number > 65535) return false;
  }
  value = static_cast<int>(number);
  return true;
}

// A month's number, or its English name or abbreviation in any case.
bool ReadMonth(const std::string& part, int& month) {
  // A part starting with a digit is read only as a number, so 1a fails instead of being looked up
  // as a name.
  if (!part.empty() && part[0] >= '0' && part[0] <= '9') return ReadNumber(part, month);
  std::string lower;
  for (const char c : part) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (int i = 0; i < 12; ++i) {
    if (lower == kMonthNames[i][0] || lower == kMonthNames[i][1]) {
      month = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

// Days from the civil date (proleptic Gregorian), counted in eras of 400
// years so that the arithmetic needs no table.
int64_t DayNumber(const CalendarDate& date) {
  const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  // C++ division truncates toward zero, so negative years subtract 399 to round the era down. An
  // era of 400 years has 146097 days.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // Counts months from March: January and February get 10 and 11 and belong to the previous year,
  // which is why year was lowered by one for them.
  const int64_t dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080. Then 4 ×
  // 146097 + 135080 = 719468, so the result is 0.
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate DateOfDayNumber(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The three corrections take out the leap days of 4, 100 and 400 years. For day 0, dayOfEra
  // 135080 gives yearOfEra 369, dayOfYear 306 and monthIndex 10, that is January 1, 1970.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March = 0
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return CalendarDate(year, month, day);
}

CalendarDate AddDays(const CalendarDate& date, int64_t days) {
  return DateOfDayNumber(DayNumber(date) + days);
}

bool ParseUpdateTime(const std::string& text, CalendarDate& date) {
  const std::vector<std::string> parts = DateParts(text);
  if (parts.size() < 3) return false;
  CalendarDate parsed;
  if (!ReadNumber(parts[0], parsed.year) || !ReadMonth(parts[1], parsed.month) ||
      !ReadNumber(parts[2], parsed.day)) {
    return false;
  }
  if (parsed.year < kFirstYear || parsed.year > kLastYear || parsed.month < 1 ||
      parsed.month > 12 || parsed.day < 1 || parsed.day > DaysInMonth(parsed.year, parsed.month)) {
    return false;
  }
  date = parsed;
  return true;
}

std::string FormatUpdateTime(const CalendarDate& date) {
  // Only the month is checked, because it indexes the table; year and day are printed as given,
  // padded to four and two digits.
  if (date.month < 1 || date.month > 12) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%s-%02d", date.year, kMonthAbbreviations[date.month - 1],
                date.day);
  return text;
}

CalendarDate LocalToday() {
  const LocalDateTime now = GetLocalDateTime();
  return CalendarDate(now.year, now.month, now.day);
}

bool IsRecentUpdateTime(const std::string& text, const CalendarDate& today) {
  CalendarDate date;
  if (!ParseUpdateTime(text, date)) return false;
  // A difference of day numbers, so month lengths and leap years need no handling here; exactly 30
  // days back still counts as recent.
  return DayNumber(today) - DayNumber(date) <= kCachedAnswerMaxAgeDays;
}
