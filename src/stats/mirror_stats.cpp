/*
 * Turns mirror records into the two forms a report carries: a JSON array with one object per
 * mirror and one concatenated text, both in input order. Both read the same fields, and `used`
 * adds the download and range-switch members to each mirror.
 */
#include "stats/mirror_stats.h"

#include "stats/stats_keys.h"

namespace {

// The service takes every flag as the number 0 or 1, never as a boolean.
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
    // Only the used-mirror list carries these members; the survey list has no download or switch
    // data to give.
    if (used) {
      item.AddInt(key::kDownloadFileSizeKb, mirror.downloadKB);
      // The flag follows the reason: "true" exactly when some range left this mirror.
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
    // For host h, a consistent size, a successful 35 ms ping and notFull true, this starts
    // "(domain-h,invalid-1,ping_time-35,ping-1,is_full-0".
    text += "(domain-" + mirror.host + ",invalid-" + std::to_string(Flag(mirror.sizeConsistent)) +
            ",ping_time-" + std::to_string(mirror.pingTime) + ",ping-" +
            std::to_string(Flag(mirror.pingOk)) + ",is_full-" +
            std::to_string(Flag(!mirror.notFull));
    if (used) {
      text += ",download_size-" + std::to_string(Flag(mirror.downloadKB == 0)) + "switch_amazon-" +
              std::to_string(Flag(!mirror.switchReason.empty())) + ",switch_amazon_reason-" +
              mirror.switchReason;
    }
    text += ')';
  }
  return text;
}
