// What the download page shows, computed without Windows: the circular
// progress picture (a clockwise wipe from the logo to the filled logo) and the
// texts under it (speed, percentage, or a waiting line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/text_id.h"

// Pixels (32-bit, rows from the top) of `from` with the part of `to` that a
// clockwise sweep from twelve o'clock over `percent` of the full circle
// covers; 0 or less gives `from`, 100 or more `to`. Both pictures and `out`
// are width x height.
void CircularWipe(const std::vector<uint32_t>& from, const std::vector<uint32_t>& to, int width,
                  int height, int percent, std::vector<uint32_t>& out);

// The shown speed: a new sample when more than a second has passed since the
// last one, or while the shown speed is 0; the very first sample is taken
// against zero bytes at tick 0. While `holding` (the run waits for the
// network) the last speed stays and the next sample starts afresh.
class SpeedSampler {
 public:
  // Bytes per second to show for `downloaded` bytes at tick `now` (ms).
  uint32_t Update(uint64_t downloaded, uint32_t now, bool holding = false);

 private:
  uint32_t shown_ = 0;
  uint64_t lastBytes_ = 0;
  uint32_t lastTick_ = 0;
};

// Average bytes per second since `startTick`.
uint32_t AverageSpeed(uint64_t downloaded, uint32_t now, uint32_t startTick);

// The texts of the download page's bottom line.
struct DownloadPageTexts {
  bool transferring = false;  // speed left, the downloading line centred, percent right
  std::wstring speed;         // "307.20KB/s"
  std::wstring percent;       // "42%", rounded
  int percentValue = 0;       // truncated
  // When not transferring: checking (the size is known) or gathering.
  TextId waitingText = TextId::kGatheringInformation;
};
DownloadPageTexts MakeDownloadPageTexts(uint64_t downloaded, uint64_t total, uint32_t shownSpeed);
