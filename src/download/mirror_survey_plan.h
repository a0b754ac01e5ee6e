// The mirror survey's choices behind a small prober interface: which mirrors
// a run uses (the five with the fastest echo among those that have the whole
// file and capacity), the fallback mirror, and when it is used alone or
// added. The prober asks the network; the choices here are table-tested with
// a prober that answers from a table.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "download/download_types.h"

// Threads per mirror when only the fallback mirror is usable.
constexpr int32_t kFallbackThreadsPerMirror = 5;
// Mirrors used at once.
constexpr size_t kMaxMirrorsInUse = 5;

// The three questions the survey asks of a mirror.
class IMirrorProber {
 public:
  virtual ~IMirrorProber() = default;
  // ICMP echo to the URL's host: true with the round-trip time when answered.
  virtual bool Ping(const std::string& url, int32_t& roundTripMs) = 0;
  // Whether an echo can tell anything of the mirror: not where its requests
  // go through a proxy (the echo cannot pass it). Such a mirror is asked
  // for its length straight away and ranked by how long that took.
  virtual bool CanPing(const std::string& url) {
    (void)url;
    return true;
  }
  // The length a HEAD request reports; -1 when none or it failed.
  virtual int64_t Length(const std::string& url) = 0;
  // Length, and how long it took in milliseconds.
  virtual int64_t TimedLength(const std::string& url, int32_t& elapsedMs);
  // The mirror's capacity flag page allows its use.
  virtual bool NotFull(const std::string& url) = 0;
};

struct SurveyResult {
  // Every descriptor slot after the survey, in slot order.
  std::vector<MirrorRecord> all;
  // The mirrors in use, in the order ranges are dealt to them.
  std::vector<MirrorRecord> used;
  // The first fallback-family mirror of consistent length, when there is one.
  bool haveFallback = false;
  MirrorRecord fallback;
  // Threads per mirror: the item's, or kFallbackThreadsPerMirror when only
  // the fallback is used.
  int32_t threadsPerMirror = 0;
};

// Surveys the item's mirrors through `prober`. The ordinary mirrors are asked
// side by side (a thread each); their answers and log lines are then taken in
// slot order, so the survey decides and logs as if it had asked one after
// another. `cancel` (may be null) stops asking: slots not yet decided count as
// unused.
SurveyResult SurveyMirrors(const DownloadItem& item, IMirrorProber& prober,
                           const std::atomic<bool>* cancel);
