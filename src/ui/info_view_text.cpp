/*
 * Formats a download-range information view: each range becomes one row of eight texts in
 * InfoColumns order, followed by a total-speed row and, when waiting, a network row.
 * InfoUpdateGate lets a refresh through only when its interval has passed since the last one.
 */
#include "ui/info_view_text.h"

#include <cstdio>

#include "system/format_text.h"

const std::array<InfoColumn, kInfoColumnCount>& InfoColumns() {
  // Header text and a width per column, in the order BuildInfoRows fills cells 0 to 7.
  static const std::array<InfoColumn, kInfoColumnCount> columns{{{L"Num", 100},
                                                                 {L"Start", 100},
                                                                 {L"End", 100},
                                                                 {L"Current", 100},
                                                                 {L"Rate", 50},
                                                                 {L"Speed", 100},
                                                                 {L"Status", 150},
                                                                 {L"Url", 450}}};
  return columns;
}

std::string InfoSizeText(uint32_t bytes) { return FormatSizeText(bytes); }

// Any other status code leaves the status cell empty.
std::string InfoStatusName(int32_t status) {
  switch (status) {
    case 0:
      return "E_Status_Runing";
    case 1:
      return "E_Status_StopByDispatch";
    case 2:
      return "E_Status_Fail";
    case 3:
      return "E_Status_Succeed";
    default:
      return std::string();
  }
}

std::string InfoRateText(uint32_t start, uint32_t end, uint32_t pos) {
  // An empty or reversed range has no share to divide by: nothing fetched
  // reads 0, anything fetched 100.
  double rate = 0;
  if (end > start) {
    // Range 1000..3000 at position 1500 gives 25.00.
    rate = (static_cast<double>(pos) - start) * 100.0 / (static_cast<double>(end) - start);
  } else if (pos > start) {
    rate = 100.0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", rate);
  return text;
}

std::vector<InfoRow> BuildInfoRows(const std::vector<InfoRange>& ranges, bool waitingForNetwork) {
  std::vector<InfoRow> rows;
  uint32_t totalSpeed = 0;
  for (const InfoRange& r : ranges) {
    InfoRow row;
    row[0] = std::to_string(r.id);
    row[1] = InfoSizeText(r.start);
    row[2] = InfoSizeText(r.end);
    // The current column shows the bytes fetched so far, position minus start.
    row[3] = InfoSizeText(r.pos - r.start);
    row[4] = InfoRateText(r.start, r.end, r.pos);
    row[5] = InfoSizeText(r.speed) + "/s";
    row[6] = InfoStatusName(r.status);
    row[7] = r.url;
    rows.push_back(row);
    // Only running ranges (status 0) count towards the total speed.
    if (r.status == 0) totalSpeed += r.speed;
  }
  InfoRow total;
  total[0] = "Total Speed:";
  // The total row fills only its first two cells; the rest stay empty.
  total[1] = InfoSizeText(totalSpeed);
  rows.push_back(total);
  if (waitingForNetwork) {
    InfoRow waiting;
    waiting[0] = "Waiting for the network:";
    waiting[1] = "every mirror failed";
    rows.push_back(waiting);
  }
  return rows;
}

bool InfoUpdateGate::TryPass(uint32_t nowTick) {
  // Unsigned subtraction keeps the interval right across a tick counter wrap; the first call
  // always passes.
  if (passed_ && nowTick - lastTick_ < kIntervalMs) return false;
  passed_ = true;
  lastTick_ = nowTick;
  return true;
}
