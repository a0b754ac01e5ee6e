// Where a run's first ranges lie, fresh or over a kept target's missing and
// bad blocks.
#include "download/fetch_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "unit/download/fetch_span_text.h"

namespace {

// A kept map per 100-byte block as the spans to fetch: F to fetch, K kept.
std::vector<FetchSpan> ToFetch(uint64_t fileSize, const std::vector<bool>& kept) {
  std::vector<FetchSpan> spans;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (kept[k]) continue;
    const int64_t first = static_cast<int64_t>(k) * 100;
    spans.push_back(FetchSpan{first, std::min<int64_t>(first + 100, fileSize) - 1});
  }
  return spans;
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
      {"nothing to fetch given: equal ranges, the last to the end", 1003, {}, 4,
       "0-249 250-499 500-749 750-1002"},
      {"every block to fetch", 300, {F, F, F}, 2, "0-149 150-299"},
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
    EXPECT_EQ(SpansText(PlanFetchSpans(row.fileSize, ToFetch(row.fileSize, row.kept), row.count)),
              row.expected);
  }
}

TEST(FetchPlanTest, HolesInsideBlocksAreFetchedAlone) {
  // Two stopped ranges' holes, one running across a block's end.
  const std::vector<FetchSpan> holes = {{150, 199}, {240, 330}};
  EXPECT_EQ(SpansText(PlanFetchSpans(1000, holes, 2)), "150-199 240-330");
  EXPECT_EQ(SpansText(PlanFetchSpans(1000, holes, 3)), "150-199 240-284 285-330");
  EXPECT_EQ(SpansText(PlanFetchSpans(1000, holes, 1)), "150-330");
  EXPECT_EQ(KeptBytes(1000, holes), 1000u - 50u - 91u);
}

TEST(FetchPlanTest, KeptBytesCountTheShortLastBlock) {
  EXPECT_EQ(KeptBytes(950, ToFetch(950, {true, false, false, false, false, false, false, false,
                                         false, true})),
            150u);
  EXPECT_EQ(KeptBytes(950, {}), 0u);
}

}  // namespace
