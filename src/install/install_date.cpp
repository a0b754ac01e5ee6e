/*
 * Turns a release date text into the eight-digit year-month-day text, accepting two layouts and
 * refusing anything that is not a real calendar day. Each layout is recognised by splitting at its
 * separator and checking the field count, widths and digits before any number is parsed, so stoi
 * never sees a non-digit.
 */
#include "install/install_date.h"

#include <cstdio>
#include <vector>

namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    // With no separator left, at is npos and substr takes the rest. "a--b" gives three parts with
    // an empty middle one, which AllDigits then refuses.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarDay(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // February gets 29 days only in leap years: 2024 and 2000 qualify, 1900 does not.
  const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= last;
}

std::string Eight(int year, int month, int day) {
  if (!IsCalendarDay(year, month, day)) return std::string();
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

}  // namespace

std::string InstallDateFromReleaseDate(const std::string& releaseDate) {
  // Year-month-day: the layout the entry's value takes its digits from.
  const std::vector<std::string> dashed = Split(releaseDate, '-');
  if (dashed.size() == 3 && dashed[0].size() == 4 && dashed[1].size() == 2 &&
      dashed[2].size() == 2 && AllDigits(dashed[0]) && AllDigits(dashed[1]) &&
      AllDigits(dashed[2])) {
    return Eight(std::stoi(dashed[0]), std::stoi(dashed[1]), std::stoi(dashed[2]));
  }
  // Month/day/year: the layout of the product's version resource.
  const std::vector<std::string> slashed = Split(releaseDate, '/');
  // Month and day may have one or two digits, so "1/9/2022" passes and gives "20220109". An empty
  // field still fails AllDigits.
  if (slashed.size() == 3 && slashed[0].size() <= 2 && slashed[1].size() <= 2 &&
      slashed[2].size() == 4 && AllDigits(slashed[0]) && AllDigits(slashed[1]) &&
      AllDigits(slashed[2])) {
    return Eight(std::stoi(slashed[2]), std::stoi(slashed[0]), std::stoi(slashed[1]));
  }
  return std::string();
}
