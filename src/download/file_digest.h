// MD5 digests of a held file as the download engine compares them: 32
// upper-case hexadecimal digits, of the whole file or of each fixed-size block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "system/read_at_source.h"

// Digest text of a whole source, in one pass. False on a read error.
bool SourceDigestText(const IReadAtSource& source, std::string& text);
// Digest text of `length` bytes at `offset` of a source, read through
// `buffer` (grown as needed). False when any of them cannot be read.
bool RangeDigestText(const IReadAtSource& source, uint64_t offset, uint64_t length,
                     std::vector<char>& buffer, std::string& text);
// The block digests fit a file of `size` bytes: one per `blockSize` block
// (the last may be shorter), and the file is not empty.
bool BlockDigestsFit(uint64_t size, uint64_t blockSize, const std::vector<std::string>& digests);
// Reads a source once, block by block, each byte digested once: `good`
// gets one entry per block, true where the block's digest text is its
// entry of `digests`. The digests must fit the source's size
// (BlockDigestsFit). False on a read error or when they do not fit.
bool ReadBlockMatches(const IReadAtSource& source, uint64_t blockSize,
                      const std::vector<std::string>& digests, std::vector<bool>& good);
