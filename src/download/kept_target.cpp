#include "download/kept_target.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "download/file_digest.h"
#include "system/md5.h"

namespace {

// Zero runs are looked for at this step: a run long enough to be a hole
// holds whole steps, and a step of package bytes is passed over at its
// first non-zero byte.
constexpr size_t kZeroStep = 512;
const char kZeros[kZeroStep] = {};

bool ZeroStep(const char* data, size_t at) {
  return std::memcmp(data + at, kZeros, kZeroStep) == 0;
}

}  // namespace

bool AppendBlockHoles(const char* data, size_t length, int64_t offset,
                      std::vector<FetchSpan>& spans) {
  static_assert(kUnwrittenRunBytes >= 2 * kZeroStep, "a hole holds a whole step");
  const size_t before = spans.size();
  size_t scanned = 0;  // bytes before this are judged
  for (size_t at = 0; at + kZeroStep <= length; at += kZeroStep) {
    if (at < scanned || !ZeroStep(data, at)) continue;
    // The run around this step of zeros, to its exact ends.
    size_t first = at;
    while (first > scanned && data[first - 1] == '\0') --first;
    size_t end = at + kZeroStep;
    while (end + kZeroStep <= length && ZeroStep(data, end)) end += kZeroStep;
    while (end < length && data[end] == '\0') ++end;
    scanned = end;
    if (end - first < kUnwrittenRunBytes) continue;
    const FetchSpan hole{offset + static_cast<int64_t>(first),
                         offset + static_cast<int64_t>(end) - 1};
    if (spans.size() > before &&
        hole.first - spans.back().last <= static_cast<int64_t>(kHoleJoinBytes)) {
      spans.back().last = hole.last;
    } else {
      spans.push_back(hole);
    }
  }
  return spans.size() > before;
}

namespace {

// What one block holds: verified, or the spans of it to fetch.
struct BlockFinding {
  bool verified = false;
  std::vector<FetchSpan> toFetch;
};

// Reads and judges every `step`-th block from `first`; false on a read
// error.
bool ReadBlocks(const IReadAtSource& source, uint64_t blockSize,
                const std::vector<std::string>& digests, size_t first, size_t step,
                std::vector<BlockFinding>& findings) {
  const uint64_t size = source.Size();
  std::vector<char> buffer(static_cast<size_t>(std::min(blockSize, size)));
  for (size_t k = first; k < digests.size(); k += step) {
    const uint64_t offset = static_cast<uint64_t>(k) * blockSize;
    const uint64_t length = std::min(blockSize, size - offset);
    if (!source.ReadAt(offset, buffer.data(), static_cast<size_t>(length))) return false;
    const char* bytes = buffer.data();
    BlockFinding& found = findings[k];
    const bool anyHole = AppendBlockHoles(bytes, static_cast<size_t>(length),
                                          static_cast<int64_t>(offset), found.toFetch);
    // A block never written (zeros only) is not digested: it is fetched.
    const bool unwritten =
        anyHole && found.toFetch.size() == 1 &&
        found.toFetch[0].last - found.toFetch[0].first + 1 == static_cast<int64_t>(length);
    found.verified = !unwritten &&
                     DigestToHex(Md5Digest(bytes, static_cast<size_t>(length)), true) == digests[k];
    if (found.verified) {
      found.toFetch.clear();
    } else if (!anyHole) {
      found.toFetch.push_back(
          FetchSpan{static_cast<int64_t>(offset), static_cast<int64_t>(offset + length) - 1});
    }
  }
  return true;
}

}  // namespace

bool ReadKeptTarget(const IReadAtSource& source, uint64_t blockSize,
                    const std::vector<std::string>& digests, KeptTarget& kept) {
  kept = KeptTarget();
  if (!BlockDigestsFit(source.Size(), blockSize, digests)) return false;
  // Two readers, each on every other block: the digests take the time, and
  // the reads are positioned, so they share the source.
  std::vector<BlockFinding> findings(digests.size());
  bool secondRead = true;
  std::thread second;
  if (digests.size() > 1 && std::thread::hardware_concurrency() > 1) {
    try {
      second =
          std::thread([&] { secondRead = ReadBlocks(source, blockSize, digests, 1, 2, findings); });
    } catch (const std::system_error&) {
      // No second thread: one reader takes every block.
    }
  }
  const bool firstRead =
      ReadBlocks(source, blockSize, digests, 0, second.joinable() ? 2 : 1, findings);
  if (second.joinable()) second.join();
  if (!firstRead || !secondRead) return false;
  for (const BlockFinding& found : findings) {
    kept.verified.push_back(found.verified);
    kept.toFetch.insert(kept.toFetch.end(), found.toFetch.begin(), found.toFetch.end());
  }
  return true;
}
