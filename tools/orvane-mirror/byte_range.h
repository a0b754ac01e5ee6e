// What a Range request header asks of a file of a known size. One range of
// the "bytes" unit is served; anything else is ignored and the whole file
// answered, which the HTTP rules allow.
#pragma once
#include <cstdint>
#include <string>

struct RangeAnswer {
  enum class Kind { kWhole, kPart, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  uint64_t first = 0;  // kPart: first and last byte, both included
  uint64_t last = 0;
};

// `header` is the Range header's value, null when absent.
RangeAnswer EvaluateRange(const std::string* header, uint64_t size);
