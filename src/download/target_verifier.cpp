#include "download/target_verifier.h"

#include <algorithm>
#include <string>

#include "download/file_digest.h"
#include "system/install_log.h"

TargetVerifier::TargetVerifier(TargetFile& file, StreamedBlockDigests& streamed,
                               const DownloadItem& item, uint64_t fileSize,
                               const RangeTable& ranges, const KeptTarget& kept)
    : file_(file),
      streamed_(streamed),
      item_(item),
      fileSize_(fileSize),
      ranges_(ranges),
      kept_(kept) {}

VerificationResult TargetVerifier::Check() {
  VerificationResult result;
  // Bytes that never reached the file cannot be vouched for by any digest.
  std::string flushError;
  if (!file_.Flush(flushError)) {
    WriteLog("Download_CheckHash : disk write failed, %s: %s.\n", flushError.c_str(),
             item_.targetPath.c_str());
    result.kind = VerificationResult::Kind::kFlushFailed;
    return result;
  }
  const IReadAtSource* file = file_.Source();
  if (file == nullptr) {
    result.kind = VerificationResult::Kind::kUnreadable;
    return result;
  }
  // The digests taken while the ranges wrote hold only for a file of the
  // expected length.
  const bool streamed = streamed_.Enabled() && file->Size() == fileSize_;
  if (streamed && streamed_.AllGood()) return result;
  // The target has its full length from the start: bytes no range has
  // written yet (a failed range's rest, for the dispatcher to move) make it
  // incomplete, as a short file was, not bad.
  if (!AllBytesWritten()) {
    result.kind = VerificationResult::Kind::kWrongLength;
    return result;
  }
  result = streamed ? CheckUnvouched(*file) : CheckRead(*file);
  // A file whose whole digest differs while every block matches counts as
  // verified.
  const std::vector<bool>& good = result.goodBlocks;
  if (result.kind == VerificationResult::Kind::kVerified &&
      std::find(good.begin(), good.end(), false) != good.end())
    result.kind = VerificationResult::Kind::kBadBlocks;
  return result;
}

VerificationResult TargetVerifier::CheckRead(const IReadAtSource& file) {
  // Read once: the block digests decide where the descriptor's list fits
  // the file (each byte digested once), the whole digest only where it does
  // not.
  VerificationResult result;
  if (!BlockDigestsFit(file.Size(), kDigestBlockSize, item_.blockDigests) ||
      file.Size() != fileSize_) {
    std::string whole;
    if (!SourceDigestText(file, whole)) {
      result.kind = VerificationResult::Kind::kUnreadable;
    } else if (whole != item_.wholeDigest) {
      result.kind = VerificationResult::Kind::kWrongLength;
    }
    return result;
  }
  if (!ReadBlockMatches(file, kDigestBlockSize, item_.blockDigests, result.goodBlocks))
    result.kind = VerificationResult::Kind::kUnreadable;
  return result;
}

VerificationResult TargetVerifier::CheckUnvouched(const IReadAtSource& file) {
  VerificationResult result;
  std::vector<char> buffer;
  for (size_t k = 0; k < streamed_.BlockCount(); ++k) {
    const StreamedBlockDigests::Result block = streamed_.BlockResult(k);
    if (block != StreamedBlockDigests::Result::kUnknown) {
      result.goodBlocks.push_back(block == StreamedBlockDigests::Result::kGood);
      continue;
    }
    bool readable = true;
    const bool good = BlockMatches(file, k, buffer, readable);
    if (!readable) {
      result.kind = VerificationResult::Kind::kUnreadable;
      return result;
    }
    result.goodBlocks.push_back(good);
  }
  return result;
}

bool TargetVerifier::BlockMatches(const IReadAtSource& file, size_t k, std::vector<char>& buffer,
                                  bool& readable) const {
  const uint64_t offset = k * kDigestBlockSize;
  const uint64_t length = std::min<uint64_t>(kDigestBlockSize, fileSize_ - offset);
  std::string text;
  readable = RangeDigestText(file, offset, length, buffer, text);
  return readable && text == item_.blockDigests[k];
}

std::vector<std::pair<int64_t, int64_t>> TargetVerifier::WrittenSpans(bool clipToRange) const {
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& entry : ranges_) {
    const RangeItem& range = entry.second;
    const int64_t written = clipToRange ? std::min(range.pos, range.end + 1) : range.pos;
    if (written > range.start) spans.emplace_back(range.start, written);
  }
  if (!kept_.toFetch.empty()) {
    int64_t from = 0;
    for (const FetchSpan& span : kept_.toFetch) {
      if (span.first > from) spans.emplace_back(from, span.first);
      from = span.last + 1;
    }
    if (from < static_cast<int64_t>(fileSize_)) spans.emplace_back(from, fileSize_);
  }
  std::sort(spans.begin(), spans.end());
  return spans;
}

bool TargetVerifier::AllBytesWritten() const {
  int64_t covered = 0;
  for (const auto& span : WrittenSpans(true)) {
    if (span.first > covered) break;
    covered = std::max(covered, span.second);
  }
  return covered >= static_cast<int64_t>(fileSize_);
}

bool TargetVerifier::ReadBackSettled() {
  if (!streamed_.Enabled() || item_.blockDigests.size() != streamed_.BlockCount()) return false;
  const std::vector<std::pair<int64_t, int64_t>> spans = WrittenSpans(false);
  std::vector<size_t> due;
  for (size_t k = 0; k < streamed_.BlockCount(); ++k) {
    if (!streamed_.ReadBackDue(k)) continue;
    const int64_t first = static_cast<int64_t>(k * kDigestBlockSize);
    const int64_t end = std::min<int64_t>(first + static_cast<int64_t>(kDigestBlockSize),
                                          static_cast<int64_t>(fileSize_));
    int64_t covered = first;
    for (const auto& span : spans) {
      if (span.first > covered) break;
      covered = std::max(covered, span.second);
      if (covered >= end) break;
    }
    if (covered >= end) due.push_back(k);
  }
  if (due.empty()) return false;
  // A refused write is left to the check at the end, which fails the run
  // for it.
  std::string error;
  if (!file_.Flush(error)) return false;
  const IReadAtSource* file = file_.Source();
  if (file == nullptr) return false;
  std::vector<char> buffer;
  for (size_t k : due) {
    bool readable = true;
    const bool good = BlockMatches(*file, k, buffer, readable);
    if (!readable) return false;
    streamed_.OnReadBack(k, good);
  }
  return true;
}
