#include "download/streamed_block_digests.h"

#include <algorithm>

void StreamedBlockDigests::Reset(uint64_t fileSize, uint64_t blockSize,
                                 const std::vector<std::string>& expected) {
  Clear();
  if (blockSize == 0 || fileSize == 0) return;
  const uint64_t count = (fileSize + blockSize - 1) / blockSize;
  if (expected.size() != count) return;
  fileSize_ = fileSize;
  blockSize_ = blockSize;
  expected_ = expected;
  blocks_.resize(static_cast<size_t>(count));
}

void StreamedBlockDigests::Clear() {
  fileSize_ = blockSize_ = 0;
  expected_.clear();
  blocks_.clear();
  newlyBad_.clear();
}

void StreamedBlockDigests::OnWrite(int32_t writer, int64_t offset, const char* data,
                                   size_t length) {
  if (blocks_.empty() || offset < 0) return;
  uint64_t at = static_cast<uint64_t>(offset);
  while (length > 0 && at < fileSize_) {
    const size_t k = static_cast<size_t>(at / blockSize_);
    const uint64_t blockStart = static_cast<uint64_t>(k) * blockSize_;
    const uint64_t blockLength = std::min(blockSize_, fileSize_ - blockStart);
    const uint64_t inBlock = at - blockStart;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length, blockLength - inBlock));
    Block& block = blocks_[k];
    if (inBlock == 0) {
      // A write from the block's first byte starts its digest afresh.
      block.md5 = Md5();
      block.hashed = 0;
      block.writer = writer;
      block.result = Result::kUnknown;
    }
    if (block.writer == writer && block.hashed == inBlock) {
      block.md5.Update(data, piece);
      block.hashed += piece;
      if (block.hashed == blockLength) {
        const bool good = DigestToHex(block.md5.Final(), true) == expected_[k];
        block.result = good ? Result::kGood : Result::kBad;
        block.writer = -1;
        // Every bad answer is news: a repair that came back bad again
        // tells which mirror not to ask next.
        if (!good) {
          block.reported = true;
          if (std::find(newlyBad_.begin(), newlyBad_.end(), k) == newlyBad_.end())
            newlyBad_.push_back(k);
        }
      }
    } else {
      // Written out of order or by two ranges: only the file can tell.
      block.result = Result::kUnknown;
      block.writer = -1;
    }
    at += piece;
    data += piece;
    length -= piece;
  }
}

StreamedBlockDigests::Result StreamedBlockDigests::BlockResult(size_t block) const {
  return block < blocks_.size() ? blocks_[block].result : Result::kUnknown;
}

bool StreamedBlockDigests::AllGood() const {
  return !blocks_.empty() && std::all_of(blocks_.begin(), blocks_.end(),
                                         [](const Block& b) { return b.result == Result::kGood; });
}

std::vector<size_t> StreamedBlockDigests::TakeNewlyBad() {
  std::vector<size_t> blocks;
  blocks.swap(newlyBad_);
  return blocks;
}

bool StreamedBlockDigests::ReadBackDue(size_t block) const {
  return block < blocks_.size() && blocks_[block].result == Result::kUnknown &&
         !blocks_[block].readBack && !blocks_[block].reported;
}

void StreamedBlockDigests::OnReadBack(size_t block, bool good) {
  if (block >= blocks_.size()) return;
  Block& b = blocks_[block];
  b.readBack = true;
  // Read back after a flush, as the final check reads it: a good block
  // needs no second reading unless something writes into it again.
  if (good) b.result = Result::kGood;
  if (!good && !b.reported) {
    b.reported = true;
    newlyBad_.push_back(block);
  }
}

void StreamedBlockDigests::MarkGood(size_t block) {
  if (block < blocks_.size()) blocks_[block].result = Result::kGood;
}
