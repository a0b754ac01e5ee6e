/*
 * Turns the value of a Range header into the span to serve from a file of known size. It reads a
 * single "bytes=first-last", "bytes=first-" or "bytes=-suffix" form and falls back to the whole
 * file for anything else it cannot read.
 */
#include "byte_range.h"

#include <cctype>
#include <limits>

namespace {

// Parses decimal digits; values past 64 bits saturate (they lie past any file's end).
bool ParseDigits(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // The test saturates at the maximum instead of wrapping, so an absurdly long number still
    // compares past the file's end.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return true;
}

std::string TrimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

RangeAnswer EvaluateRange(const std::string* header, uint64_t size) {
  RangeAnswer whole;
  if (header == nullptr) return whole;
  const std::string value = TrimSpaces(*header);
  const size_t equals = value.find('=');
  if (equals == std::string::npos) return whole;
  std::string unit = TrimSpaces(value.substr(0, equals));
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string rangeSet = TrimSpaces(value.substr(equals + 1));
  // The unit is compared without regard to case, and a comma means a list of ranges, which is
  // answered with the whole file.
  if (unit != "bytes" || rangeSet.find(',') != std::string::npos) return whole;
  const size_t dash = rangeSet.find('-');
  if (dash == std::string::npos) return whole;
  const std::string firstText = rangeSet.substr(0, dash);
  const std::string lastText = rangeSet.substr(dash + 1);

  RangeAnswer answer;
  answer.kind = RangeAnswer::Kind::kPart;
  if (firstText.empty()) {
    // "-N": the last N bytes.
    uint64_t suffix = 0;
    if (!ParseDigits(lastText, suffix)) return whole;
    if (suffix == 0 || size == 0) {
      answer.kind = RangeAnswer::Kind::kUnsatisfiable;
      return answer;
    }
    // For size 1000, "-200" gives 800..999 and "-2000" gives 0..999.
    answer.first = suffix >= size ? 0 : size - suffix;
    answer.last = size - 1;
    return answer;
  }
  uint64_t first = 0;
  uint64_t last = std::numeric_limits<uint64_t>::max();
  if (!ParseDigits(firstText, first)) return whole;
  if (!lastText.empty() && (!ParseDigits(lastText, last) || last < first)) return whole;
  // With size 0 every range lands here, which also keeps size - 1 below from wrapping. For size
  // 1000, "500-" gives 500..999 and "1000-" is unsatisfiable.
  if (first >= size) {
    answer.kind = RangeAnswer::Kind::kUnsatisfiable;
    return answer;
  }
  answer.first = first;
  answer.last = last < size - 1 ? last : size - 1;
  return answer;
}
