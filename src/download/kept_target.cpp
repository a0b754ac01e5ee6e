#include "download/kept_target.h"

#include <algorithm>

#include "download/file_digest.h"
#include "system/md5.h"

bool AppendBlockHoles(const char* data, size_t length, int64_t offset,
                      std::vector<FetchSpan>& spans) {
  const size_t before = spans.size();
  size_t at = 0;
  while (at < length) {
    const char* zero = std::find(data + at, data + length, '\0');
    const size_t first = static_cast<size_t>(zero - data);
    if (first >= length) break;
    const char* written = std::find_if(data + first, data + length, [](char c) { return c != 0; });
    const size_t end = static_cast<size_t>(written - data);
    if (end - first >= kUnwrittenRunBytes) {
      const FetchSpan hole{offset + static_cast<int64_t>(first),
                           offset + static_cast<int64_t>(end) - 1};
      if (spans.size() > before &&
          hole.first - spans.back().last <= static_cast<int64_t>(kHoleJoinBytes)) {
        spans.back().last = hole.last;
      } else {
        spans.push_back(hole);
      }
    }
    at = end;
  }
  return spans.size() > before;
}

bool ReadKeptTarget(const IReadAtSource& source, uint64_t blockSize,
                    const std::vector<std::string>& digests, KeptTarget& kept) {
  const uint64_t size = source.Size();
  kept = KeptTarget();
  if (!BlockDigestsFit(size, blockSize, digests)) return false;
  std::vector<char> buffer(static_cast<size_t>(std::min(blockSize, size)));
  std::vector<FetchSpan> holes;
  for (size_t k = 0; k < digests.size(); ++k) {
    const uint64_t offset = static_cast<uint64_t>(k) * blockSize;
    const uint64_t length = std::min(blockSize, size - offset);
    if (!source.ReadAt(offset, buffer.data(), static_cast<size_t>(length))) return false;
    const char* bytes = buffer.data();
    holes.clear();
    const bool anyHole =
        AppendBlockHoles(bytes, static_cast<size_t>(length), static_cast<int64_t>(offset), holes);
    // A block never written (zeros only) is not digested: it is fetched.
    const bool unwritten = anyHole && holes.size() == 1 &&
                           holes[0].last - holes[0].first + 1 == static_cast<int64_t>(length);
    const bool good = !unwritten && DigestToHex(Md5Digest(bytes, static_cast<size_t>(length)),
                                                true) == digests[k];
    kept.verified.push_back(good);
    if (good) continue;
    if (anyHole) {
      kept.toFetch.insert(kept.toFetch.end(), holes.begin(), holes.end());
    } else {
      kept.toFetch.push_back(
          FetchSpan{static_cast<int64_t>(offset), static_cast<int64_t>(offset + length) - 1});
    }
  }
  return true;
}
