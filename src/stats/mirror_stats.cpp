#include "stats/mirror_stats.h"

#include <boost/format.hpp>

#include "stats/stats_keys.h"

namespace {

MirrorStat StatOf(const MirrorRecord& mirror) {
  MirrorStat stat;
  stat.url = mirror.url;
  stat.sizeConsistent = mirror.enabled;
  stat.pingTime = mirror.pingTime;
  stat.host = mirror.host;
  stat.notFull = mirror.notFull;
  stat.pingOk = mirror.pingOk;
  stat.expectedSize = mirror.expectedSize;
  stat.reportedSize = mirror.reportedSize;
  return stat;
}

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

int Flag(bool value) { return value ? 1 : 0; }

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
      if (size.host == mirror.host) {
        stat.downloadKB = size.kilobytes;
        break;
      }
    }
    for (const FallbackUseRecord& record : fallbackRecords) {
      if (record.host != mirror.host) continue;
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

JsonDoc MirrorStatsArray(const std::vector<MirrorStat>& mirrors, bool used) {
  namespace key = stats_key;
  JsonDoc array = JsonDoc::NewArray();
  for (const MirrorStat& mirror : mirrors) {
    JsonDoc item;
    item.AddInt(key::kInvalid, Flag(mirror.sizeConsistent));
    item.AddString(key::kDomain, mirror.host);
    item.AddInt(key::kPingTime, mirror.pingTime);
    item.AddInt(key::kPing, Flag(mirror.pingOk));
    item.AddInt(key::kIsFull, Flag(mirror.notFull));
    // Signed division truncates toward zero, so a failed query (-1) gives 0.
    item.AddInt(key::kCfgFileSizeKb, mirror.expectedSize / 1024);
    item.AddInt(key::kWebFileSizeKb, mirror.reportedSize / 1024);
    if (used) {
      item.AddInt(key::kDownloadFileSizeKb, mirror.downloadKB);
      item.AddString(key::kSwitchAmazon, mirror.switchReason.empty() ? key::kFalse : key::kTrue);
      item.AddString(key::kSwitchAmazonReason, mirror.switchReason);
    }
    array.AppendValue(std::move(item));
  }
  return array;
}

std::string MirrorStatsText(const std::vector<MirrorStat>& mirrors, bool used) {
  std::string text;
  for (const MirrorStat& mirror : mirrors) {
    if (used) {
      text += (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%,ping-%4%,is_full-%5%,"
                             "download_size-%6%switch_amazon-%7%,switch_amazon_reason-%8%)") %
               mirror.host % Flag(mirror.sizeConsistent) % mirror.pingTime % Flag(mirror.pingOk) %
               Flag(!mirror.notFull) % Flag(mirror.downloadKB == 0) %
               Flag(!mirror.switchReason.empty()) % mirror.switchReason)
                  .str();
    } else {
      text += (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%,ping-%4%,is_full-%5%)") %
               mirror.host % Flag(mirror.sizeConsistent) % mirror.pingTime % Flag(mirror.pingOk) %
               Flag(!mirror.notFull))
                  .str();
    }
  }
  return text;
}
