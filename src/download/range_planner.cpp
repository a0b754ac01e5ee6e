#include "download/range_planner.h"

#include <algorithm>
#include <utility>

#include "download/mirror_url.h"

bool IsNetworkFailure(int32_t transferResult) {
  switch (transferResult) {
    case 5:   // CURLE_COULDNT_RESOLVE_PROXY
    case 6:   // CURLE_COULDNT_RESOLVE_HOST
    case 7:   // CURLE_COULDNT_CONNECT
    case 18:  // CURLE_PARTIAL_FILE: the connection ended before the answer
    case 28:  // CURLE_OPERATION_TIMEDOUT: silent (the low-speed limit)
    case 35:  // CURLE_SSL_CONNECT_ERROR: cut during the handshake
    case 52:  // CURLE_GOT_NOTHING
    case 55:  // CURLE_SEND_ERROR
    case 56:  // CURLE_RECV_ERROR: reset
      return true;
    default:
      return false;
  }
}

RangePlanner::RangePlanner(PlanSituation situation) : situation_(std::move(situation)) {}

bool RangePlanner::IsActive(const RangeItem& range) {
  return range.transfer != nullptr || range.status == E_Status_Runing;
}

bool RangePlanner::AnyActive() const {
  for (const auto& entry : situation_.ranges) {
    if (IsActive(entry.second)) return true;
  }
  return false;
}

bool RangePlanner::IsOnFallback(const RangeItem& range) const {
  return situation_.haveFallback && range.url == situation_.fallbackUrl;
}

void RangePlanner::Add(std::vector<PlanAction>& actions, PlanAction action) {
  situation_.Apply(action, situation_.now);
  actions.push_back(std::move(action));
}

uint32_t RangePlanner::RankSpeed(const RangeItem& range) const {
  switch (range.status) {
    case E_Status_Runing:
      // Silent for the stall limit: its last speed is no longer true.
      return situation_.now - range.lastDataTick < kStallLimitMs ? range.speed : 0;
    case E_Status_StopByDispatch:
    case E_Status_Succeed:
      return range.speed;
    default:
      return 0;
  }
}

bool RangePlanner::IsDown(const std::string& url) const {
  const RangeItem* latest = nullptr;
  for (const auto& entry : situation_.ranges) {
    if (entry.second.url == url) latest = &entry.second;
  }
  if (latest == nullptr) return false;
  // A failed range the verification stopped because repairs fetch its rest
  // failed all the same.
  const bool settledFailure = latest->status == E_Status_StopByDispatch &&
                              latest->transfer == nullptr && latest->transferResult != 0 &&
                              latest->pos <= latest->end;
  return latest->status == E_Status_Fail || latest->status == E_Status_Replaced || settledFailure;
}

std::set<std::string> RangePlanner::FaultsIn(int64_t first, int64_t last, bool withSuspects) const {
  std::set<std::string> faults;
  for (const auto& entry : situation_.blockFaults) {
    if (BlockFirst(entry.first) > last || BlockLast(entry.first) < first) continue;
    faults.insert(entry.second.ruledOut.begin(), entry.second.ruledOut.end());
    if (withSuspects) faults.insert(entry.second.suspects.begin(), entry.second.suspects.end());
  }
  return faults;
}

std::string RangePlanner::MirrorFor(const std::string& avoid, int64_t first, int64_t last,
                                    bool suspectsAtLast, std::vector<PlanAction>& actions) const {
  std::set<std::string> excluded = FaultsIn(first, last, true);
  excluded.insert(avoid);
  std::string url = FastestMirror(excluded, {});
  if (url.empty() && suspectsAtLast) {
    excluded = FaultsIn(first, last, false);
    excluded.insert(avoid);
    url = FastestMirror(excluded, {});
  }
  NoteFallback(url, actions);
  return url;
}

void RangePlanner::NoteFallback(const std::string& url, std::vector<PlanAction>& actions) {
  if (url.empty() || !IsFallbackUrl(url)) return;
  PlanAction use;
  use.kind = PlanAction::Kind::kUseFallback;
  actions.push_back(use);
}

std::string RangePlanner::FastestMirror(const std::set<std::string>& excluded,
                                        const std::set<std::string>& demoted) const {
  const RangeItem* best = nullptr;
  bool bestDemoted = true;
  uint32_t bestSpeed = 0;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    const uint32_t speed = RankSpeed(range);
    if (speed == 0 || excluded.count(range.url) != 0) continue;
    const bool isDemoted = demoted.count(range.url) != 0;
    // Any mirror not demoted before every demoted one; then by speed.
    const bool better = best == nullptr || (bestDemoted && !isDemoted) ||
                        (bestDemoted == isDemoted && speed > bestSpeed);
    if (!better || IsDown(range.url)) continue;
    best = &range;
    bestSpeed = speed;
    bestDemoted = isDemoted;
  }
  return best != nullptr ? best->url : std::string();
}

std::string RangePlanner::BestUrl(const std::string* avoid,
                                  std::vector<PlanAction>& actions) const {
  std::set<std::string> excluded;
  if (avoid != nullptr) excluded.insert(*avoid);
  const std::string url = FastestMirror(excluded, {});
  if (!url.empty() && IsFallbackUrl(url)) {
    PlanAction use;
    use.kind = PlanAction::Kind::kUseFallback;
    actions.push_back(use);
  }
  return url;
}

std::string RangePlanner::FoundOrFallback(std::string found, const std::set<std::string>& barred,
                                          const std::string& from, FallbackUseKind kind,
                                          std::vector<PlanAction>& actions) {
  if (!found.empty()) return found;
  if (barred.count(situation_.fallbackUrl) != 0) return std::string();
  // A fallback whose latest range failed is no way out either.
  if (!situation_.haveFallback || IsDown(situation_.fallbackUrl)) return std::string();
  PlanAction use;
  use.kind = PlanAction::Kind::kUseFallback;
  use.hasRecord = true;
  use.record = FallbackUseRecord{GetHostFromUrl(from), kind};
  Add(actions, use);
  return situation_.fallbackUrl;
}

// ---------------------------------------------------------------------------
// The dispatcher's pass.

std::vector<PlanAction> RangePlanner::DispatchPass() {
  std::vector<PlanAction> actions;
  // While the network is gone nothing is moved, split or started: the pass
  // only asks whether it is back.
  if (situation_.wait.waiting) {
    WaitingPass(actions);
    return actions;
  }
  const int32_t count = static_cast<int32_t>(situation_.ranges.size());
  bool gaveUp = false;
  for (int32_t id = 0; id < count && !gaveUp; ++id) {
    // A copy: the rules add ranges to the table they walk.
    const RangeItem range = situation_.ranges[id];
    switch (range.status) {
      case E_Status_Fail:
        FailedRange(range, actions, gaveUp);
        break;
      case E_Status_Runing:
        RunningRange(range, actions);
        break;
      case E_Status_Succeed:
        FinishedRange(range, actions);
        break;
      default:
        break;
    }
  }
  // Nothing runs and nothing was started: whatever ended last may have left
  // the decision to this pass (a failed range found complete), so the file
  // is verified now rather than never.
  if (!gaveUp && !AnyActive()) {
    PlanAction verify;
    verify.kind = PlanAction::Kind::kVerify;
    Add(actions, verify);
  }
  return actions;
}

void RangePlanner::FailedRange(const RangeItem& range, std::vector<PlanAction>& actions,
                               bool& gaveUp) {
  if (IsFull(range)) {
    Add(actions, ChangeRangeAction(range.id, range.end, E_Status_StopByDispatch));
    return;
  }
  // Not back to the mirror that failed it, nor to one that wrote its bytes
  // bad.
  std::set<std::string> barred = FaultsIn(range.pos, range.end, false);
  barred.insert(range.url);
  const std::string url = FoundOrFallback(MirrorFor(range.url, range.pos, range.end, true, actions),
                                          barred, range.url, kFallbackForFailure, actions);
  if (url.empty()) {
    if (IsNetworkFailure(range.transferResult)) {
      // The network may be gone: once no transfer runs any more (the others
      // fail as well, or finish), the run waits for it instead of failing.
      if (AnyActive()) return;
      BeginWait(range, actions);
    } else {
      GiveUp(range, actions);
    }
    gaveUp = true;
    return;
  }
  Add(actions, ChangeRangeAction(range.id, range.end, E_Status_Replaced));
  Add(actions, StartRangeAction(range.id, range.pos, range.end, url));
}

void RangePlanner::GiveUp(const RangeItem& range, std::vector<PlanAction>& actions) {
  PlanAction fail;
  fail.kind = PlanAction::Kind::kFail;
  fail.failure = PlanAction::Failure::kDispatch;
  fail.id = range.id;
  fail.error = situation_.repairRequested ? DownloadError::RepairFailError
                                          : DownloadError::DispatchFailError;
  fail.curlError = range.transferResult;
  fail.failLink = range.url;
  Add(actions, fail);
}

void RangePlanner::RunningRange(const RangeItem& range, std::vector<PlanAction>& actions) {
  if (situation_.fileSize != 0 &&
      static_cast<double>(situation_.bytesWritten) / static_cast<double>(situation_.fileSize) >
          kStallReplaceCutoff) {
    return;
  }
  if (IsOnFallback(range)) return;
  if (situation_.now - range.lastDataTick < kStallLimitMs) return;
  // Full already, only its answer has not ended: nothing to move.
  if (range.pos > range.end) {
    Add(actions, ChangeRangeAction(range.id, range.end, E_Status_StopByDispatch));
    return;
  }
  const std::string url =
      FoundOrFallback(MirrorFor(range.url, range.pos, range.end, true, actions),
                      FaultsIn(range.pos, range.end, false), range.url, kFallbackForStall, actions);
  // Nowhere to go: the range keeps waiting on its own mirror.
  if (url.empty()) return;
  PlanAction stop = ChangeRangeAction(range.id, range.pos, E_Status_StopByDispatch);
  stop.stalled = true;
  Add(actions, stop);
  Add(actions, StartRangeAction(range.id, range.pos, range.end, url));
}

void RangePlanner::FinishedRange(const RangeItem& finished, std::vector<PlanAction>& actions) {
  int32_t running = 0;
  const RangeItem* victim = nullptr;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    if (range.status != E_Status_Runing) continue;
    ++running;
    if (victim == nullptr || range.end - range.pos > victim->end - victim->pos) victim = &range;
  }
  if (running >= situation_.initialRanges || victim == nullptr) return;
  const int64_t remaining = victim->end - victim->pos;
  if (remaining < kMinSplitRemaining) return;
  const RangeItem target = *victim;
  const int64_t half = remaining / 2;
  // The piece goes to no mirror that wrote a bad block it covers.
  const std::set<std::string> faults = FaultsIn(target.pos + half, target.end, true);
  std::string url =
      FoundOrFallback(MirrorFor(target.url, target.pos + half, target.end, false, actions), faults,
                      finished.url, kFallbackForSplit, actions);
  if (url.empty()) url = finished.url;
  // Its own mirror has failed since, or wrote such a block: the victim
  // keeps its rest.
  if (IsDown(url) || faults.count(url) != 0) return;
  Add(actions, StartRangeAction(target.id, target.pos + half, target.end, url));
  Add(actions, ChangeRangeAction(target.id, target.end - half, target.status));
}

// ---------------------------------------------------------------------------
// Verification's end and repairs.

int64_t RangePlanner::BlockFirst(size_t k) const {
  return static_cast<int64_t>(static_cast<uint64_t>(k) * kDigestBlockSize);
}

int64_t RangePlanner::BlockLast(size_t k) const {
  const uint64_t next = (static_cast<uint64_t>(k) + 1) * kDigestBlockSize;
  return next >= situation_.fileSize ? static_cast<int64_t>(situation_.fileSize) - 1
                                     : static_cast<int64_t>(next) - 1;
}

std::set<std::string> RangePlanner::WritersOf(size_t k) const {
  const int64_t first = BlockFirst(k);
  const int64_t last = BlockLast(k);
  // Ranges in id order write over what earlier ones wrote: the block's bytes
  // are those of the latest range that wrote all of it and of every range
  // after it that wrote into it.
  int32_t from = -1;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    const int64_t written = std::min(range.pos, range.end + 1);
    if (range.start <= first && written > last) from = entry.first;
  }
  // A block with bytes no range wrote is short, not corrupt: nobody is to
  // blame for it.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    const int64_t written = std::min(range.pos, range.end + 1);
    if (written > range.start) spans.emplace_back(range.start, written);
  }
  std::sort(spans.begin(), spans.end());
  int64_t covered = first;
  for (const auto& span : spans) {
    if (span.first > covered) break;
    covered = std::max(covered, span.second);
  }
  std::set<std::string> writers;
  if (covered <= last) return writers;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    if (entry.first < from) continue;
    const int64_t written = std::min(range.pos, range.end + 1);
    if (range.start <= last && written > first && written > range.start) writers.insert(range.url);
  }
  return writers;
}

RangePlanner::Repair RangePlanner::RepairBlock(size_t k, bool reportNoMirror,
                                               std::vector<PlanAction>& actions) {
  const int64_t first = BlockFirst(k);
  const int64_t last = BlockLast(k);
  const BlockFault fault = RecordBlockFault(k, actions);

  // A range that is to write the whole block again repairs it already.
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    if (IsActive(range) && range.pos <= first && range.end >= last) return Repair::kStarted;
  }
  const std::string url = RepairMirror(k, fault, actions);
  if (url.empty()) return NoRepairMirror(k, fault, reportNoMirror, actions);
  PlanAction repair;
  repair.kind = PlanAction::Kind::kStartRange;
  repair.repair = true;
  repair.start = first;
  repair.end = last;
  repair.url = url;
  Add(actions, repair);
  return Repair::kStarted;
}

BlockFault RangePlanner::RecordBlockFault(size_t k, std::vector<PlanAction>& actions) {
  // What is now known of the bad bytes' writers.
  BlockFault fault = situation_.blockFaults[k];
  const std::set<std::string> writers = WritersOf(k);
  if (writers.size() == 1) {
    fault.ruledOut.insert(*writers.begin());
    fault.suspects.erase(*writers.begin());
  } else {
    for (const std::string& url : writers) {
      if (fault.ruledOut.count(url) == 0) fault.suspects.insert(url);
    }
  }
  const BlockFault& known = situation_.blockFaults[k];
  if (fault.ruledOut != known.ruledOut || fault.suspects != known.suspects) {
    PlanAction record;
    record.kind = PlanAction::Kind::kBlockFault;
    record.block = k;
    record.fault = fault;
    Add(actions, record);
  }
  return fault;
}

std::string RangePlanner::RepairMirror(size_t k, const BlockFault& fault,
                                       std::vector<PlanAction>& actions) {
  const int64_t first = BlockFirst(k);
  const int64_t last = BlockLast(k);
  // Mirrors that wrote any bad block alone rank after all others.
  std::set<std::string> corrupting;
  for (const auto& entry : situation_.blockFaults)
    corrupting.insert(entry.second.ruledOut.begin(), entry.second.ruledOut.end());
  std::set<std::string> excluded = fault.ruledOut;
  excluded.insert(fault.suspects.begin(), fault.suspects.end());

  const RangeItem* covering = nullptr;
  for (const auto& entry : situation_.ranges) {
    if (entry.second.start <= first && entry.second.end >= last) {
      covering = &entry.second;
      break;
    }
  }
  const std::string coveringUrl = covering != nullptr ? covering->url : std::string();
  std::string url = FastestMirror(excluded, corrupting);
  NoteFallback(url, actions);
  url = FoundOrFallback(url, excluded, coveringUrl, kFallbackForRepair, actions);
  // Only mirrors that may have written the bad bytes are left: one of them
  // (a bad answer then rules it out for good).
  if (url.empty()) url = FastestMirror(fault.ruledOut, corrupting);
  return url;
}

RangePlanner::Repair RangePlanner::NoRepairMirror(size_t k, const BlockFault& fault,
                                                  bool reportNoMirror,
                                                  std::vector<PlanAction>& actions) {
  // Every mirror of the run has written this block bad: nothing is left
  // that could make the file verify.
  std::set<std::string> mirrors(situation_.mirrors.begin(), situation_.mirrors.end());
  for (const auto& entry : situation_.ranges) mirrors.insert(entry.second.url);
  if (situation_.haveFallback) mirrors.insert(situation_.fallbackUrl);
  bool anyLeft = false;
  for (const std::string& mirror : mirrors) anyLeft = anyLeft || fault.ruledOut.count(mirror) == 0;
  if (!anyLeft) {
    PlanAction fail;
    fail.kind = PlanAction::Kind::kFail;
    fail.failure = PlanAction::Failure::kVerification;
    fail.error = DownloadError::CheckHashError;
    fail.block = k;
    Add(actions, fail);
    return Repair::kNoMirrorLeft;
  }
  if (reportNoMirror) {
    PlanAction none;
    none.kind = PlanAction::Kind::kRepairNoMirror;
    none.start = BlockFirst(k);
    none.end = BlockLast(k);
    Add(actions, none);
  }
  return Repair::kNoMirrorNow;
}

std::vector<PlanAction> RangePlanner::RepairFoundBlocks(const std::vector<size_t>& blocks) {
  std::vector<PlanAction> actions;
  for (size_t k : blocks) {
    if (BlockFirst(k) >= static_cast<int64_t>(situation_.fileSize)) continue;
    if (RepairBlock(k, false, actions) == Repair::kNoMirrorLeft) break;
  }
  return actions;
}

std::vector<PlanAction> RangePlanner::AfterVerification(const VerificationResult& result,
                                                        bool repair, bool last) {
  std::vector<PlanAction> actions;
  PlanAction end;
  switch (result.kind) {
    case VerificationResult::Kind::kVerified:
      end.kind = PlanAction::Kind::kFinish;
      Add(actions, end);
      return actions;
    case VerificationResult::Kind::kFlushFailed:
      end.kind = PlanAction::Kind::kFail;
      end.failure = PlanAction::Failure::kDisk;
      end.error = DownloadError::DownloadExeError;
      Add(actions, end);
      return actions;
    case VerificationResult::Kind::kUnreadable:
      end.kind = PlanAction::Kind::kFail;
      end.failure = PlanAction::Failure::kVerification;
      end.error = DownloadError::CheckHashError;
      Add(actions, end);
      return actions;
    case VerificationResult::Kind::kWrongLength:
      break;
    case VerificationResult::Kind::kBadBlocks: {
      if (!repair || last || situation_.repairPasses >= kMaxRepairPasses) break;
      const std::vector<bool>& good = result.goodBlocks;
      bool anyBad = false;
      // Blocks that hold their bytes now or once this pass's repairs end.
      std::vector<bool> settled(good);
      for (size_t k = 0; k < good.size(); ++k) {
        if (good[k]) continue;
        anyBad = true;
        const Repair repaired = RepairBlock(k, true, actions);
        if (repaired == Repair::kNoMirrorLeft) return actions;
        settled[k] = repaired == Repair::kStarted;
      }
      if (anyBad) {
        SettleCoveredFailures(settled, actions);
        PlanAction pass;
        pass.kind = PlanAction::Kind::kRepairPass;
        Add(actions, pass);
      } else {
        end.kind = PlanAction::Kind::kFinish;
        Add(actions, end);
        return actions;
      }
      break;
    }
  }
  NotVerified(last, actions);
  return actions;
}

void RangePlanner::SettleCoveredFailures(const std::vector<bool>& settled,
                                         std::vector<PlanAction>& actions) {
  const RangeTable ranges = situation_.ranges;
  for (const auto& entry : ranges) {
    const RangeItem& range = entry.second;
    if (range.status != E_Status_Fail || IsFull(range) || range.pos < 0) continue;
    const size_t firstBlock =
        static_cast<size_t>(static_cast<uint64_t>(range.pos) / kDigestBlockSize);
    const size_t lastBlock =
        static_cast<size_t>(static_cast<uint64_t>(range.end) / kDigestBlockSize);
    bool covered = lastBlock < settled.size();
    for (size_t k = firstBlock; covered && k <= lastBlock; ++k) covered = settled[k];
    // Its missing bytes are verified or being repaired: moving it as well
    // would fetch them twice.
    if (covered) Add(actions, ChangeRangeAction(range.id, range.end, E_Status_StopByDispatch));
  }
}

void RangePlanner::NotVerified(bool last, std::vector<PlanAction>& actions) {
  if (!last) {
    // Repairs (or other transfers) still run: the last of them to end
    // verifies again.
    if (AnyActive()) return;
    // A failed range with bytes still missing is the dispatcher's to move or
    // to give up on. One that holds all its bytes waits for nothing.
    for (const auto& entry : situation_.ranges) {
      const RangeItem& range = entry.second;
      if (range.status == E_Status_Fail && !IsFull(range)) return;
    }
  }
  PlanAction fail;
  fail.kind = PlanAction::Kind::kFail;
  fail.failure = PlanAction::Failure::kVerification;
  fail.error = DownloadError::CheckHashError;
  Add(actions, fail);
}
