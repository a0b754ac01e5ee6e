/*
 * Pure computations for the download page. CircularWipe builds each frame of the circular progress
 * picture pixel by pixel. SpeedSampler holds the shown speed and resamples it at most about once a
 * second. MakeDownloadPageTexts picks either the speed and percent texts or a waiting line from
 * the byte counts.
 */
#include "setup/download_page.h"

#include <cmath>
#include <cstdio>

#include "download/download_progress.h"
#include "system/format_text.h"
#include "system/text_convert.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void CircularWipe(const std::vector<uint32_t>& from, const std::vector<uint32_t>& to, int width,
                  int height, int percent, std::vector<uint32_t>& out) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.assign(count, 0);
  // If either picture is smaller than width x height, `out` stays all zero.
  if (from.size() < count || to.size() < count) return;
  if (percent <= 0) {
    out.assign(from.begin(), from.begin() + static_cast<ptrdiff_t>(count));
    return;
  }
  if (percent >= 100) {
    out.assign(to.begin(), to.begin() + static_cast<ptrdiff_t>(count));
    return;
  }
  // The sweep is an angle in radians; for example percent 25 gives pi/2, so pixels from twelve to
  // three o'clock take `to`.
  const double sweep = percent * 2.0 * kPi / 100.0;
  const double cx = width / 2.0;
  const double cy = height / 2.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Angle clockwise from twelve o'clock, 0 to 2 pi.
      double angle = std::atan2(x + 0.5 - cx, cy - (y + 0.5));
      if (angle < 0) angle += 2.0 * kPi;
      const size_t at =
          static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      out[at] = angle < sweep ? to[at] : from[at];
    }
  }
}

uint32_t SpeedSampler::Update(uint64_t downloaded, uint32_t now, bool holding) {
  if (holding) {
    lastBytes_ = downloaded;
    lastTick_ = now;
    return shown_;
  }
  // The unsigned subtraction survives tick wrap-around: lastTick_ 0xFFFFFFF0 and now 5 give
  // elapsed 21.
  const uint32_t elapsed = now - lastTick_;
  // The first call compares against lastBytes_ 0 at tick 0: downloaded 600000 at now 3000 shows
  // 200000 B/s.
  if (elapsed > 1000 || shown_ == 0) {
    const double seconds = elapsed / 1000.0;
    const double bytes = static_cast<double>(downloaded) - static_cast<double>(lastBytes_);
    // No time passed or no new bytes gives 0, which forces a fresh sample on the next call.
    shown_ = seconds > 0 && bytes > 0 ? static_cast<uint32_t>(bytes / seconds) : 0;
    lastBytes_ = downloaded;
    lastTick_ = now;
  }
  return shown_;
}

uint32_t AverageSpeed(uint64_t downloaded, uint32_t now, uint32_t startTick) {
  const double seconds = (now - startTick) / 1000.0;
  return seconds > 0 ? static_cast<uint32_t>(static_cast<double>(downloaded) / seconds) : 0;
}

DownloadPageTexts MakeDownloadPageTexts(uint64_t downloaded, uint64_t total, uint32_t shownSpeed) {
  DownloadPageTexts texts;
  // Both no bytes yet and downloaded reaching total fall through to a waiting line.
  if (downloaded > 0 && downloaded < total) {
    texts.transferring = true;
    texts.speed = AnsiToWide(FormatSizeText(shownSpeed) + "/s");
    const double percent = ProgressPercent(downloaded, total);
    // The statistics take the whole percent; the text rounds it ("%.0f"), so
    // 99.6 % reads "100%" while the last bytes still arrive.
    texts.percentValue = WholePercent(downloaded, total);
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", percent);
    texts.percent = AnsiToWide(text);
    return texts;
  }
  texts.waitingText = total > 0 ? TextId::kCheckingData : TextId::kGatheringInformation;
  return texts;
}
