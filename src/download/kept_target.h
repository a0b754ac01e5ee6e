// What a target left by an earlier run still holds (a closed setup, a
// failed run, a crash), read back once, block by block, against the
// descriptor's block digests.
//
// The target had the package's length from its start, so bytes no range
// wrote read as zeros: a range that was stopped leaves its block written up
// to where it got and zero after. Such a block does not verify, but only
// its zero runs need fetching; its other bytes stay for the block's digest
// to decide once the holes are filled (a block that then differs is fetched
// whole, as any bad block). Nothing is used unverified.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "download/fetch_plan.h"
#include "system/read_at_source.h"

struct KeptTarget {
  // Per block: its digest is the descriptor's.
  std::vector<bool> verified;
  // The spans to fetch, by offset and apart; every other byte is kept.
  std::vector<FetchSpan> toFetch;
};

// Zero runs shorter than this count as written (package bytes may be zero).
constexpr size_t kUnwrittenRunBytes = 4096;
// Holes of one block closer than this are fetched as one span, so that a
// block gives a few spans at most.
constexpr size_t kHoleJoinBytes = 65536;

// Reads `source` once, block by block (two threads, each on every other
// block, where the machine has two processors). A block of zeros only was never
// written: it is fetched without being digested. Any other block is
// digested once: kept when it verifies; otherwise its holes (zero runs of
// at least kUnwrittenRunBytes) are fetched, or the whole block when it has
// none (bytes of another file, or a bad answer). The digests must fit the
// source's size (BlockDigestsFit). False on a read error or when they do
// not fit.
bool ReadKeptTarget(const IReadAtSource& source, uint64_t blockSize,
                    const std::vector<std::string>& digests, KeptTarget& kept);

// Appends to `spans` the holes of the `length` bytes `data` found at file
// offset `offset`, holes closer than kHoleJoinBytes joined; false when it
// has none.
bool AppendBlockHoles(const char* data, size_t length, int64_t offset,
                      std::vector<FetchSpan>& spans);
