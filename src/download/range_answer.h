// Whether a mirror's answer to a range request is the range that was asked
// for. Bytes of any other answer (the whole file, another range) must not be
// written at the range's offsets.
#pragma once
#include <cstdint>
#include <string>

// Empty when the answer (HTTP status, the Content-Range header's value if
// there was one) is exactly bytes first..last; otherwise why it is not, in
// words fit for the log and the mirror's record.
std::string RangeAnswerFault(long status, const std::string* contentRange, int64_t first,
                             int64_t last);
