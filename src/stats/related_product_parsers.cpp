#include "stats/related_product_parsers.h"

// Each family's list names the maker's other products that the statistics
// service follows for it. A list is built on its first use and then kept for
// the life of the process.

const std::vector<int32_t>& RelatedProductParserNone::GetRelatedPids() const {
  static const std::vector<int32_t> pids;
  return pids;
}

const std::vector<int32_t>& RelatedProductParserSuite::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {
      12, 20, 31, 48, 49, 90, 92, 203, 204, 1061, 1062, 60, 61, 62, 63,
      64, 65, 66, 67, 68, 70, 71, 72,  73,  74,   75,   76, 77, 78, 79,
  };
  return pids;
}

const std::vector<int32_t>& RelatedProductParserStreaming::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {
      12,  20,  31,  57,  58,  90,  92,  203, 204, 1061, 1062, 100, 101, 102,
      103, 104, 105, 106, 107, 108, 109, 110, 111, 112,  113,  114, 115, 116,
      117, 118, 119, 120, 121, 122, 123, 124, 125, 126,  127,  128,
  };
  return pids;
}

const std::vector<int32_t>& RelatedProductParserMedia::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {48, 49};
  return pids;
}

const std::vector<int32_t>& RelatedProductParserUnlocker::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {12, 31, 48, 49};
  return pids;
}

const std::vector<int32_t>& RelatedProductParserImaging::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {92};
  return pids;
}

const std::vector<int32_t>& RelatedProductParserUpscaler::GetRelatedPids() const {
  static const std::vector<int32_t> pids = {90};
  return pids;
}
