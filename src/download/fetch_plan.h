// Where a run's first ranges lie. A fresh target is cut into equal ranges;
// a target kept from an earlier run, whose verified blocks are not fetched
// again, only over the runs of blocks still missing or bad.
#pragma once
#include <cstdint>
#include <vector>

// Bytes first..last of the file.
struct FetchSpan {
  int64_t first = 0;
  int64_t last = 0;
};

// The spans of `count` ranges over a file of `fileSize` bytes. `kept` holds
// one entry per `blockSize` block, true for a block that verified and is
// kept (empty: nothing kept). Without kept blocks: `count` equal ranges,
// the last one to the end of the file. With them: each run of blocks to
// fetch gets at least one range and the rest go to the runs whose ranges
// are longest; when the runs outnumber `count`, the runs with the shortest
// kept gaps between them are joined (those kept blocks are fetched again)
// so that no more than `count` transfers start.
std::vector<FetchSpan> PlanFetchSpans(uint64_t fileSize, uint64_t blockSize,
                                      const std::vector<bool>& kept, int32_t count);

// Bytes of the kept blocks.
uint64_t KeptBytes(uint64_t fileSize, uint64_t blockSize, const std::vector<bool>& kept);
