#include "stats/update_time.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <exception>
#include <string>
#include <vector>

namespace {

// The parts the date parser reads are the first three runs of characters
// between its separators (",", "-", ".", " ", "/"); what follows is not read.
// Its number conversion computes with a character before checking that it is
// a digit, which overflows for any other character in a longer part, and
// its month names are compared lower-cased. So the year and the day must be
// digits only, the month digits only or ASCII: anything else could make no
// date, and is refused before it reaches the parser.
bool DatePartsAreReadable(const std::string& text) {
  static const std::string kSeparators = ",-. /";
  static const std::string kDigits = "0123456789";
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (kSeparators.find(c) == std::string::npos) {
      parts.back() += c;
    } else if (!parts.back().empty()) {
      if (parts.size() == 3) break;
      parts.emplace_back();
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool digits = part.find_first_not_of(kDigits) == std::string::npos;
    if (i != 1 || (!part.empty() && kDigits.find(part[0]) != std::string::npos)) {
      if (!digits) return false;
      continue;
    }
    for (const char c : part) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
  }
  return true;
}

}  // namespace

bool ParseUpdateTime(const std::string& text, boost::gregorian::date& date) {
  if (!DatePartsAreReadable(text)) return false;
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
