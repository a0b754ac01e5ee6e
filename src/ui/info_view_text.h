// What the info view's table shows: one row per byte range of the download
// engine, then the total speed; and when the table may change.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One range as the table sees it (the engine's range record, its byte values
// cut to their low 32 bits).
struct InfoRange {
  int32_t id = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t pos = 0;
  uint32_t speed = 0;
  int32_t status = 0;
  std::string url;
};

// Any map of id -> range record with the engine's field names, in id order.
template <class RangeMap>
std::vector<InfoRange> ToInfoRanges(const RangeMap& ranges) {
  std::vector<InfoRange> out;
  for (const auto& entry : ranges) {
    const auto& r = entry.second;
    InfoRange row;
    row.id = r.id;
    row.start = static_cast<uint32_t>(r.start);
    row.end = static_cast<uint32_t>(r.end);
    row.pos = static_cast<uint32_t>(r.pos);
    row.speed = static_cast<uint32_t>(r.speed);
    row.status = r.status;
    row.url = r.url;
    out.push_back(row);
  }
  return out;
}

constexpr int kInfoColumnCount = 8;
struct InfoColumn {
  const wchar_t* title;
  int width;
};
// "Num", "Start", "End", "Current", "Rate", "Speed", "Status", "Url".
const std::array<InfoColumn, kInfoColumnCount>& InfoColumns();

using InfoRow = std::array<std::string, kInfoColumnCount>;

// "%.2fMB" above 1 MiB, "%.2fKB" above 1 KiB, "%dByte" otherwise.
std::string InfoSizeText(uint32_t bytes);
// 0 "E_Status_Runing" ... 3 "E_Status_Succeed"; empty for any other.
std::string InfoStatusName(int32_t status);
// "%.2f" of the fetched share in percent.
std::string InfoRateText(uint32_t start, uint32_t end, uint32_t pos);
// The table: one row per range, then "Total Speed:" with the summed speed of
// the running ranges in the second column; while the run waits for the
// network, a last row says so.
std::vector<InfoRow> BuildInfoRows(const std::vector<InfoRange>& ranges,
                                   bool waitingForNetwork = false);

// The table changes at most once a second; the first update always goes.
class InfoUpdateGate {
 public:
  static constexpr uint32_t kIntervalMs = 1000;
  // True (and the tick remembered) when an update may go now.
  bool TryPass(uint32_t nowTick);

 private:
  bool passed_ = false;
  uint32_t lastTick_ = 0;
};
