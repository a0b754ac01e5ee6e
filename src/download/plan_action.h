// What the range planner answers: one action on the run (a range changed
// or started, the fallback taken, a block found bad, the wait for the
// network, the run's end), and the records those actions carry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "download/downloader.h"
#include "download/error_codes.h"

// The run's wait for the network.
struct NetworkWait {
  bool waiting = false;
  // A question went unanswered in this wait: the network was gone indeed.
  bool confirmed = false;
  // When the wait began (GetTickCount32).
  uint32_t since = 0;
  // The failed range that began it: the run's failure when it ends unanswered.
  int32_t rangeId = -1;
  // Questions asked so far in this wait: the next goes to this mirror index.
  uint32_t asked = 0;
  // An earlier wait ended on its first question at `bytesAtResume` written.
  bool answeredAtOnce = false;
  uint64_t bytesAtResume = 0;
};

// What is known of the mirrors that wrote a block found bad. A mirror that
// alone wrote the block's bytes wrote the bad ones: it is never asked for
// that block again. When the bytes came from several mirrors, any of them
// may be the one: they are asked only when no other mirror is left.
struct BlockFault {
  std::set<std::string> ruledOut;
  std::set<std::string> suspects;
};

struct PlanAction {
  enum class Kind {
    // Range `id`: end = `end`, status = `status`; its speed becomes 0 when
    // `stalled` (a stalled transfer's last speed says nothing of its mirror).
    kChangeRange,
    // A new running range over start..end on `url`, entered under the next
    // id: a continuation or split piece of range `id`, or a repair range
    // (`repair`, id -1).
    kStartRange,
    // The fallback mirror was chosen: the using-fallback flag, and `record`
    // when `hasRecord` (it was taken because no other mirror was left).
    kUseFallback,
    // No mirror to repair the block start..end from.
    kRepairNoMirror,
    // Block `block` was found bad: `fault` is what is now known of its
    // writers.
    kBlockFault,
    // A verification pass that found bad blocks has spent one repair pass.
    kRepairPass,
    // No transfer runs any more: verify the file now.
    kVerify,
    kFinish,
    kFail,
    // The run's wait for the network is now `wait` (`waitNews` says what
    // changed, for the log).
    kNetworkWait,
    // Ask mirror `url` whether the network is back (AfterNetworkQuestion).
    kAskMirror,
  };
  enum class WaitNews { kBegins, kUnanswered, kBack };
  // Why a run fails.
  enum class Failure {
    kNone,
    kDispatch,      // a failed range has no mirror left (16, or 19 after a repair)
    kVerification,  // the file does not verify and nothing is left to try (21):
                    // also a bad block that every mirror has written bad
    kDisk,          // the target's bytes could not be written (14)
  };

  Kind kind = Kind::kFinish;
  int32_t id = -1;
  int64_t start = 0;
  int64_t end = 0;
  int32_t status = E_Status_Runing;
  std::string url;
  bool repair = false;
  bool stalled = false;
  size_t block = 0;
  BlockFault fault;
  bool hasRecord = false;
  FallbackUseRecord record;
  Failure failure = Failure::kNone;
  DownloadError error = DownloadError::NoError;
  int32_t curlError = 0;  // kDispatch: the failed range's transfer result
  std::string failLink;   // kDispatch: the failed range's mirror
  NetworkWait wait;
  WaitNews waitNews = WaitNews::kBegins;
};

const char* PlanActionKindName(PlanAction::Kind kind);

// Range `id`: end = `end`, status = `status`.
PlanAction ChangeRangeAction(int32_t id, int64_t end, int status);
// A new running range over start..end on `url`, continuing range `id`.
PlanAction StartRangeAction(int32_t id, int64_t start, int64_t end, const std::string& url);
