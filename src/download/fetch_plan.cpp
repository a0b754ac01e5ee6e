/*
 * Lays out the spans of a run's first ranges. With nothing kept, the file is split evenly.
 * Otherwise the spans still to fetch are merged where they touch and joined across the shortest
 * gaps until there are no more than count. The leftover ranges then go one at a time to whichever
 * run's pieces are longest, and each run is sliced evenly. KeptBytes measures what lies outside
 * the spans.
 */
#include "download/fetch_plan.h"

#include <algorithm>

namespace {

std::vector<FetchSpan> EqualSpans(uint64_t fileSize, int32_t count) {
  std::vector<FetchSpan> spans;
  // Floor division, with the last span taking the remainder: fileSize 10, count 3 gives 0-2, 3-5
  // and 6-9.
  const uint64_t length = fileSize / static_cast<uint64_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    FetchSpan span;
    span.first = static_cast<int64_t>(static_cast<uint64_t>(i) * length);
    span.last = i == count - 1 ? static_cast<int64_t>(fileSize) - 1
                               : span.first + static_cast<int64_t>(length) - 1;
    spans.push_back(span);
  }
  return spans;
}

}  // namespace

std::vector<FetchSpan> PlanFetchSpans(uint64_t fileSize, const std::vector<FetchSpan>& toFetch,
                                      int32_t count) {
  if (count < 1) count = 1;
  if (toFetch.empty()) return EqualSpans(fileSize, count);

  // The runs to fetch: touching spans are one.
  std::vector<FetchSpan> runs;
  for (const FetchSpan& span : toFetch) {
    // Relies on toFetch being sorted by offset; 0-9 and 10-19 touch (9+1 >= 10) and become 0-19.
    if (!runs.empty() && runs.back().last + 1 >= span.first) {
      runs.back().last = std::max(runs.back().last, span.last);
    } else {
      runs.push_back(span);
    }
  }
  // Too many runs: join across the shortest kept gaps.
  while (runs.size() > static_cast<size_t>(count)) {
    size_t shortest = 0;
    // The gap after run i is runs[i+1].first - runs[i].last. For 0-9, 20-29 and 35-40 with count
    // 2, the gaps are 11 and 6, so the last two runs join into 20-40.
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].first - runs[i].last < runs[shortest + 1].first - runs[shortest].last)
        shortest = i;
    }
    runs[shortest].last = runs[shortest + 1].last;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(shortest) + 1);
  }
  // Ranges per run: one each, the rest one by one to the run whose ranges
  // would be longest.
  std::vector<int64_t> pieces(runs.size(), 1);
  for (int32_t left = count - static_cast<int32_t>(runs.size()); left > 0; --left) {
    size_t longest = 0;
    int64_t best = -1;
    for (size_t i = 0; i < runs.size(); ++i) {
      const int64_t length = runs[i].last - runs[i].first + 1;
      // A run already split into as many pieces as it has bytes cannot take another.
      if (length <= pieces[i]) continue;  // no range shorter than a byte
      const int64_t each = length / pieces[i];
      if (each > best) {
        best = each;
        longest = i;
      }
    }
    // No run can take a further piece, so fewer spans than count are returned.
    if (best < 0) break;
    ++pieces[longest];
  }
  std::vector<FetchSpan> spans;
  for (size_t i = 0; i < runs.size(); ++i) {
    const int64_t length = runs[i].last - runs[i].first + 1;
    const int64_t each = length / pieces[i];
    for (int64_t j = 0; j < pieces[i]; ++j) {
      FetchSpan span;
      // Run 100-109 in 3 pieces: each is 3, giving 100-102, 103-105 and 106-109.
      span.first = runs[i].first + j * each;
      span.last = j == pieces[i] - 1 ? runs[i].last : span.first + each - 1;
      spans.push_back(span);
    }
  }
  return spans;
}

uint64_t KeptBytes(uint64_t fileSize, const std::vector<FetchSpan>& toFetch) {
  if (toFetch.empty()) return 0;
  uint64_t fetched = 0;
  for (const FetchSpan& span : toFetch)
    fetched += static_cast<uint64_t>(span.last - span.first + 1);
  // Clamped to zero when the spans cover fileSize or more.
  return fetched < fileSize ? fileSize - fetched : 0;
}
