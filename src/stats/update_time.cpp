#include "stats/update_time.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <exception>
#include <string>

namespace {

// The parts the date parser reads are the first three runs of characters
// between its separators (",", "-", ".", " ", "/"); what follows is not read.
// Its number and month-name conversions take ASCII only: a byte beyond it
// makes a negative character, on which they overflow.
bool DatePartsAreAscii(const std::string& text) {
  static const std::string kSeparators = ",-. /";
  int parts = 0;
  bool inPart = false;
  for (const char c : text) {
    if (kSeparators.find(c) != std::string::npos) {
      if (inPart && ++parts == 3) return true;
      inPart = false;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    inPart = true;
  }
  return true;
}

}  // namespace

bool ParseUpdateTime(const std::string& text, boost::gregorian::date& date) {
  if (!DatePartsAreAscii(text)) return false;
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
