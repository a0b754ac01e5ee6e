/*
 * Turns the downloader's per-mirror records into MirrorStat entries: every surveyed mirror as it
 * is, and each used mirror enriched by matching host. The kilobytes come from the first matching
 * size record. Fallback records add reason words to the stat, and through ReasonWord they also set
 * the outcome's fallback flags.
 */
#include "setup/download_stats.h"

#include "stats/stats_keys.h"

namespace {

MirrorStat StatOf(const MirrorRecord& mirror) {
  MirrorStat stat;
  stat.url = mirror.url;
  // sizeConsistent is taken from the record's enabled flag.
  stat.sizeConsistent = mirror.enabled;
  stat.pingTime = mirror.pingTime;
  stat.host = mirror.host;
  stat.notFull = mirror.notFull;
  stat.pingOk = mirror.pingOk;
  stat.expectedSize = mirror.expectedSize;
  stat.reportedSize = mirror.reportedSize;
  return stat;
}

// Besides returning the word, this sets the outcome flag for the kind. An unknown kind returns
// null and sets no flag.
const char* ReasonWord(int32_t kind, DownloadOutcome& outcome) {
  switch (kind) {
    case kFallbackForRepair:
      outcome.fallbackRepair = true;
      return stats_key::kReasonRepair;
    case kFallbackForStall:
      outcome.fallbackTimeout = true;
      return stats_key::kReasonTimeout;
    case kFallbackForFailure:
      outcome.fallbackFail = true;
      return stats_key::kReasonFail;
    case kFallbackForSplit:
      outcome.fallbackSuccess = true;
      return stats_key::kReasonSuccessNew;
  }
  return nullptr;
}

}  // namespace

void BuildMirrorStats(const std::vector<MirrorRecord>& allMirrors,
                      const std::vector<MirrorRecord>& usedMirrors,
                      const std::vector<UrlSizeRecord>& urlSizes,
                      const std::vector<FallbackUseRecord>& fallbackRecords,
                      DownloadOutcome& outcome) {
  for (const MirrorRecord& mirror : allMirrors) outcome.allUrlInfo.push_back(StatOf(mirror));
  for (const MirrorRecord& mirror : usedMirrors) {
    MirrorStat stat = StatOf(mirror);
    for (const UrlSizeRecord& size : urlSizes) {
      // Only the first size record for the host counts; later ones are ignored, and with none the
      // stat keeps its default downloadKB.
      if (size.host == mirror.host) {
        stat.downloadKB = size.kilobytes;
        break;
      }
    }
    for (const FallbackUseRecord& record : fallbackRecords) {
      if (record.host != mirror.host) continue;
      // ReasonWord runs before the duplicate check, so a repeated kind still sets its flag. For
      // records repair, timeout, repair on one host, the reason holds the repair word and the
      // timeout word, each once.
      const char* word = ReasonWord(record.kind, outcome);
      // A word already in the reason is not repeated.
      if (word != nullptr && stat.switchReason.find(word) == std::string::npos) {
        stat.switchReason += word;
        stat.switchReason += ',';
      }
    }
    outcome.usedUrlInfo.push_back(stat);
  }
}
