#include "stats/mirror_stats.h"

#include <boost/format.hpp>

#include "stats/stats_keys.h"

namespace {

int Flag(bool value) { return value ? 1 : 0; }

}  // namespace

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
