// Reads the target back against the descriptor's digests, through the held
// handle the ranges wrote through (no other writer can have changed it, and
// nothing is reopened by name): the check once no transfer runs, and the
// read-back of blocks that two ranges wrote and that now hold all their
// bytes while other transfers still run. Used under the download lock; it
// keeps references for one call only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "download/download_types.h"
#include "download/kept_target.h"
#include "download/range_item.h"
#include "download/range_planner.h"
#include "download/streamed_block_digests.h"
#include "download/target_file.h"

class TargetVerifier {
 public:
  TargetVerifier(TargetFile& file, StreamedBlockDigests& streamed, const DownloadItem& item,
                 uint64_t fileSize, const RangeTable& ranges, const KeptTarget& kept);

  // The whole check: the streamed digests first, then what they cannot
  // vouch for read back (the block digests where the list fits the file,
  // the whole digest where it does not).
  VerificationResult Check();
  // Reads back the blocks the streamed digests left to the file whose bytes
  // are all written now, and records what they hold; true when it read any
  // (their repair is then the engine's to start).
  bool ReadBackSettled();
  // Every byte of the target was written by a range or kept.
  bool AllBytesWritten() const;

 private:
  // The byte spans [first, end) the ranges have written, with those kept
  // from an earlier run; `clipToRange`: a range's bytes past its end (a
  // split moved it) do not count.
  std::vector<std::pair<int64_t, int64_t>> WrittenSpans(bool clipToRange) const;
  // Without streamed digests: the file read once.
  VerificationResult CheckRead(const IReadAtSource& file);
  // With them: only the blocks they cannot vouch for are read back.
  VerificationResult CheckUnvouched(const IReadAtSource& file);
  // Block k's digest as read from the file equals the descriptor's;
  // false in `readable` when it could not be read.
  bool BlockMatches(const IReadAtSource& file, size_t k, std::vector<char>& buffer,
                    bool& readable) const;

  TargetFile& file_;
  StreamedBlockDigests& streamed_;
  const DownloadItem& item_;
  const uint64_t fileSize_;
  const RangeTable& ranges_;
  const KeptTarget& kept_;
};
