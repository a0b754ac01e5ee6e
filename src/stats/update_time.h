// The "update_time" of the user-information answer: when the client took the
// answer, and whether a cached answer is recent enough to keep.
#pragma once
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <string>

// A cached answer older than this many days is fetched again.
constexpr int kCachedAnswerMaxAgeDays = 30;

// Year, month and day in this order, separated by ",", "-", ".", " " or "/"
// (runs of them count as one); the month as a number or an English name or
// abbreviation in any case; anything after the day is ignored. False for a
// text that does not make a valid date.
bool ParseUpdateTime(const std::string& text, boost::gregorian::date& date);

// year-month-day with the month's English three-letter abbreviation, e.g.
// "2024-Jan-05".
std::string FormatUpdateTime(const boost::gregorian::date& date);

// Today's local date.
boost::gregorian::date LocalToday();

// True when `text` parses and `today` minus that date is at most
// kCachedAnswerMaxAgeDays (a date after today also counts as recent).
bool IsRecentUpdateTime(const std::string& text, const boost::gregorian::date& today);
