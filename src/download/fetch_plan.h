// Where a run's first ranges lie. A fresh target is cut into equal ranges;
// a target kept from an earlier run only over the byte spans still to fetch.
#pragma once
#include <cstdint>
#include <vector>

// Bytes first..last of the file.
struct FetchSpan {
  int64_t first = 0;
  int64_t last = 0;
};

// The spans of `count` ranges over a file of `fileSize` bytes. `toFetch`
// holds the spans still to fetch, by offset and apart (empty: the whole
// file). Without them: `count` equal ranges, the last one to the end of the
// file. With them: each span gets at least one range and the rest go to the
// spans whose ranges are longest; when the spans outnumber `count`, those
// with the shortest kept gaps between them are joined (those kept bytes are
// fetched again) so that no more than `count` transfers start.
std::vector<FetchSpan> PlanFetchSpans(uint64_t fileSize, const std::vector<FetchSpan>& toFetch,
                                      int32_t count);

// Bytes of the file outside `toFetch` (empty: the whole file, nothing kept).
uint64_t KeptBytes(uint64_t fileSize, const std::vector<FetchSpan>& toFetch);
