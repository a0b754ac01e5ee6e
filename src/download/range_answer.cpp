/*
 * Checks that a mirror's answer to a range request is a 206 whose Content-Range names exactly the
 * bytes asked for. The header is parsed by hand, and any mismatch is described in words.
 */
#include "download/range_answer.h"

#include <cctype>

namespace {

// Reads decimal digits at `at`; false when there are none or too many.
bool ReadNumber(const std::string& text, size_t& at, int64_t& value) {
  const size_t begin = at;
  value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    // A 19th digit fails the read, so value * 10 never overflows int64.
    if (at - begin >= 18) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > begin;
}

// "bytes A-B/TOTAL" or "bytes A-B/*" (case-insensitive unit, spaces allowed
// around the parts); false for anything else.
bool ParseContentRange(const std::string& value, int64_t& first, int64_t& last) {
  size_t at = 0;
  auto skipSpaces = [&] {
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  };
  skipSpaces();
  static const char kUnit[] = "bytes";
  // Matches "bytes" case-insensitively, so "Bytes 0-99/1000" passes.
  for (const char* c = kUnit; *c != '\0'; ++c, ++at) {
    if (at >= value.size() || std::tolower(static_cast<unsigned char>(value[at])) != *c)
      return false;
  }
  skipSpaces();
  if (!ReadNumber(value, at, first)) return false;
  skipSpaces();
  if (at >= value.size() || value[at] != '-') return false;
  ++at;
  skipSpaces();
  if (!ReadNumber(value, at, last)) return false;
  skipSpaces();
  // Nothing after '/' is read: a total or "*" is accepted alike.
  return at < value.size() && value[at] == '/';
}

}  // namespace

std::string RangeAnswerFault(long status, const std::string* contentRange, int64_t first,
                             int64_t last) {
  const std::string asked = std::to_string(first) + "-" + std::to_string(last);
  // Example: a 200 to bytes 0..99 gives "answered 200 to a request for bytes 0-99 (Range
  // ignored)".
  if (status != 206) {
    return "answered " + std::to_string(status) + " to a request for bytes " + asked +
           " (Range ignored)";
  }
  if (contentRange == nullptr) return "answered 206 without Content-Range to bytes " + asked;
  int64_t from = 0;
  int64_t to = 0;
  // A header that fails to parse and one naming other bytes give the same message, quoting the
  // header.
  if (!ParseContentRange(*contentRange, from, to) || from != first || to != last) {
    return "answered Content-Range \"" + *contentRange + "\" to a request for bytes " + asked;
  }
  return std::string();
}
