// Where a run's first ranges lie, fresh or over a kept target's missing and
// bad blocks.
#include "download/fetch_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const std::vector<FetchSpan>& spans) {
  std::string text;
  for (const FetchSpan& s : spans)
    text += (text.empty() ? "" : " ") + std::to_string(s.first) + "-" + std::to_string(s.last);
  return text;
}

struct PlanRow {
  const char* name;
  uint64_t fileSize;
  std::vector<bool> kept;  // per 100-byte block
  int32_t count;
  const char* expected;
};

TEST(FetchPlanTest, RangesOverTheBlocksToFetch) {
  const bool K = true, F = false;  // kept, to fetch
  // clang-format off
  const PlanRow rows[] = {
      {"nothing kept: equal ranges, the last to the end", 1003, {}, 4,
       "0-249 250-499 500-749 750-1002"},
      {"no block kept is nothing kept", 300, {F, F, F}, 2, "0-149 150-299"},
      {"one run: its ranges share it", 1000, {K, K, F, F, F, F, K, K, K, K}, 2, "200-399 400-599"},
      {"the ranges left over go to the longest run", 1000, {F, K, K, K, F, F, F, F, K, K}, 3,
       "0-99 400-599 600-799"},
      {"more runs than ranges: joined across the shortest kept gaps", 1000,
       {F, K, F, K, K, K, F, K, F, K}, 2, "0-299 600-899"},
      {"a short last block", 950, {K, K, K, K, K, K, K, K, K, F}, 3, "900-915 916-931 932-949"},
      {"no range shorter than a byte", 901, {K, K, K, K, K, K, K, K, K, F}, 4, "900-900"},
  };
  // clang-format on
  for (const PlanRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Text(PlanFetchSpans(row.fileSize, 100, row.kept, row.count)), row.expected);
  }
}

TEST(FetchPlanTest, KeptBytesCountTheShortLastBlock) {
  EXPECT_EQ(
      KeptBytes(950, 100, {true, false, false, false, false, false, false, false, false, true}),
      150u);
  EXPECT_EQ(KeptBytes(950, 100, {}), 0u);
}

}  // namespace
