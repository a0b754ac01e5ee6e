#include "stats/update_time.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <exception>

bool ParseUpdateTime(const std::string& text, boost::gregorian::date& date) {
  try {
    const boost::gregorian::date parsed = boost::gregorian::from_string(text);
    if (parsed.is_special()) return false;
    date = parsed;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string FormatUpdateTime(const boost::gregorian::date& date) {
  try {
    return boost::gregorian::to_simple_string(date);
  } catch (const std::exception&) {
    return std::string();
  }
}

boost::gregorian::date LocalToday() { return boost::gregorian::day_clock::local_day(); }

bool IsRecentUpdateTime(const std::string& text, const boost::gregorian::date& today) {
  boost::gregorian::date date;
  if (!ParseUpdateTime(text, date)) return false;
  return (today - date).days() <= kCachedAnswerMaxAgeDays;
}
