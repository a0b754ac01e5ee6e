/*
 * Parses and formats the numbers stored in XML values by hand. One shared reader handles the three
 * integer types and a separate reader handles reals. ReadInteger builds the magnitude in the
 * unsigned type with an overflow check before each step and then applies the sign. Both readers
 * accept only whitespace around the number. Integers are written with std::to_string, and doubles
 * with snprintf at max_digits10, so a written double reads back to the same value.
 */
#include "download/xml_value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

// What the classic locale counts as whitespace.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipSpace(const std::string& text, size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

template <typename T>
bool ReadInteger(const std::string& text, T& value) {
  using Unsigned = std::make_unsigned_t<T>;
  size_t at = SkipSpace(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // The largest magnitude that fits: one more below zero for a signed type.
  const Unsigned limit = static_cast<Unsigned>(std::numeric_limits<T>::max()) +
                         (negative && std::is_signed<T>::value ? 1 : 0);
  Unsigned result = 0;
  const size_t first = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<Unsigned>(text[at] - '0');
    // This checks that result * 10 + digit stays at or below limit before computing it, so the
    // unsigned accumulator never overflows.
    if (result > (limit - digit) / 10) return false;  // does not fit
    result = result * 10 + digit;
  }
  // Input with no digits, or with anything but whitespace after them, fails: "", "+" and "12a" all
  // return false.
  if (at == first || SkipSpace(text, at) != text.size()) return false;
  // The negation is done in the unsigned type: for uint32_t, "-1" gives 4294967295.
  value = static_cast<T>(negative ? static_cast<Unsigned>(0 - result) : result);
  return true;
}

}  // namespace

bool ReadXmlNumber(const std::string& text, int32_t& value) { return ReadInteger(text, value); }
bool ReadXmlNumber(const std::string& text, uint32_t& value) { return ReadInteger(text, value); }
bool ReadXmlNumber(const std::string& text, uint64_t& value) { return ReadInteger(text, value); }

bool ReadXmlNumber(const std::string& text, double& value) {
  // The characters a real number may take are gathered first, then converted
  // as a whole: what the conversion leaves over ("1e", ".") is no number.
  size_t at = SkipSpace(text, 0);
  std::string number;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) number += text[at++];
  bool digits = false;
  bool point = false;
  bool exponent = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point && !exponent) {
      point = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      number += 'e';
      if (at + 1 < text.size() && (text[at + 1] == '-' || text[at + 1] == '+'))
        number += text[++at];
      continue;
    } else {
      break;
    }
    number += c;
  }
  // Trailing characters other than whitespace fail: "1.5x" stops at 'x' and returns false.
  if (number.empty() || SkipSpace(text, at) != text.size()) return false;
  char* end = nullptr;
  const double converted = std::strtod(number.c_str(), &end);
  // strtod must consume every gathered character, so "1e" or "." fail; a value that overflows to
  // infinity is refused too.
  if (end != number.c_str() + number.size() || std::isinf(converted)) return false;
  value = converted;
  return true;
}

std::string XmlNumberText(int32_t value) { return std::to_string(value); }
std::string XmlNumberText(uint32_t value) { return std::to_string(value); }
std::string XmlNumberText(uint64_t value) { return std::to_string(value); }

std::string XmlNumberText(double value) {
  char text[64];
  // max_digits10 is 17 for double, the precision that round-trips through strtod.
  std::snprintf(text, sizeof text, "%.*g", std::numeric_limits<double>::max_digits10, value);
  return text;
}
