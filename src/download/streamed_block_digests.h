// Digests of the target's blocks taken from the bytes as the ranges write
// them. A block written from its first byte to its last by one range, in
// order, gets its digest without the file being read again; any other write
// into it (an overlapping split, a restarted range, a server that resent
// bytes) leaves the block to be read back from the file when the download
// is verified.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/md5.h"

class StreamedBlockDigests {
 public:
  enum class Result { kUnknown, kGood, kBad };

  // Starts over for a file of `fileSize` bytes whose blocks of `blockSize`
  // must have the digest texts `expected`. A list that does not fit the
  // size switches the streamed digests off: every block stays unknown.
  void Reset(uint64_t fileSize, uint64_t blockSize, const std::vector<std::string>& expected);
  // Forgets everything (no run, or a run without digests).
  void Clear();

  // `length` bytes at `offset` were written by the range `writer`.
  void OnWrite(int32_t writer, int64_t offset, const char* data, size_t length);

  bool Enabled() const { return !blocks_.empty(); }
  size_t BlockCount() const { return blocks_.size(); }
  Result BlockResult(size_t block) const;
  bool AllGood() const;
  // Blocks found bad since the last call: what a range wrote into it is
  // known wrong while the other ranges still write, so it can be fetched
  // again at once. A block is handed out each time one range has written it
  // whole and bad (a repair that came back bad again as well); one read back
  // bad, once a run.
  std::vector<size_t> TakeNewlyBad();
  // A block the digests cannot vouch for (written by two ranges, or out of
  // order) may be read back from the file once all its bytes are there,
  // once a run; a good one counts as verified (until written again), a bad
  // one is handed out by TakeNewlyBad.
  bool ReadBackDue(size_t block) const;
  // The block was verified before any range ran (kept from an earlier run):
  // good until something writes into it.
  void MarkGood(size_t block);
  void OnReadBack(size_t block, bool good);

 private:
  struct Block {
    Md5 md5;
    uint64_t hashed = 0;  // bytes from the block's start fed to md5
    int32_t writer = -1;  // the range feeding md5; -1 when none does
    Result result = Result::kUnknown;
    bool reported = false;  // handed out by TakeNewlyBad at least once
    bool readBack = false;  // read back from the file while ranges ran
  };

  uint64_t fileSize_ = 0;
  uint64_t blockSize_ = 0;
  std::vector<std::string> expected_;
  std::vector<Block> blocks_;
  std::vector<size_t> newlyBad_;
};
