#include "download/range_planner.h"

#include <utility>

#include "download/mirror_url.h"

namespace {

bool IsFull(const RangeItem& range) { return range.pos >= range.end + 1; }

PlanAction ChangeRange(int32_t id, int64_t end, int status) {
  PlanAction change;
  change.kind = PlanAction::Kind::kChangeRange;
  change.id = id;
  change.end = end;
  change.status = status;
  return change;
}

PlanAction StartRange(int32_t id, int64_t start, int64_t end, const std::string& url) {
  PlanAction next;
  next.kind = PlanAction::Kind::kStartRange;
  next.id = id;
  next.start = start;
  next.end = end;
  next.url = url;
  return next;
}

}  // namespace

RangePlanner::RangePlanner(PlanSituation situation) : situation_(std::move(situation)) {}

RangeItem RangePlanner::NewRange(const RangeTable& ranges, const PlanAction& start, uint32_t now) {
  RangeItem range;
  // A continuation or split piece is a copy of the range it comes from.
  if (start.id >= 0) {
    const auto from = ranges.find(start.id);
    if (from != ranges.end()) range = from->second;
  }
  range.id = static_cast<int32_t>(ranges.size());
  range.url = start.url;
  range.start = range.pos = start.start;
  range.end = start.end;
  range.transfer = nullptr;
  range.transferResult = 0;
  range.speed = 0;
  range.lastDataTick = range.createTick = now;
  range.endTick = 0;
  range.status = E_Status_Runing;
  return range;
}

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
  RangeTable& ranges = situation_.ranges;
  switch (action.kind) {
    case PlanAction::Kind::kChangeRange: {
      RangeItem& range = ranges[action.id];
      range.end = action.end;
      range.status = action.status;
      break;
    }
    case PlanAction::Kind::kStartRange: {
      const RangeItem range = NewRange(ranges, action, situation_.now);
      ranges[range.id] = range;
      if (action.repair) situation_.repairRequested = true;
      break;
    }
    case PlanAction::Kind::kRepairPass:
      ++situation_.repairPasses;
      situation_.repairRequested = true;
      break;
    default:
      break;
  }
  actions.push_back(std::move(action));
}

std::string RangePlanner::BestUrl(const std::string* avoid,
                                  std::vector<PlanAction>& actions) const {
  const RangeItem* best = nullptr;
  uint32_t bestSpeed = 0;
  for (const auto& entry : situation_.ranges) {
    const RangeItem& range = entry.second;
    if (range.status != E_Status_Runing && range.status != E_Status_StopByDispatch &&
        range.status != E_Status_Succeed) {
      continue;
    }
    if (avoid != nullptr && range.url == *avoid) continue;
    if (range.speed > bestSpeed) {
      bestSpeed = range.speed;
      best = &range;
    }
  }
  if (best == nullptr) return std::string();
  if (IsFallbackUrl(best->url)) {
    PlanAction use;
    use.kind = PlanAction::Kind::kUseFallback;
    actions.push_back(use);
  }
  return best->url;
}

std::string RangePlanner::TakeFallback(const std::string& from, FallbackUseKind kind,
                                       std::vector<PlanAction>& actions) {
  if (!situation_.haveFallback) return std::string();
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
    Add(actions, ChangeRange(range.id, range.end, E_Status_StopByDispatch));
    return;
  }
  std::string url = BestUrl(&range.url, actions);
  if (url.empty() && !IsOnFallback(range))
    url = TakeFallback(range.url, kFallbackForFailure, actions);
  if (url.empty()) {
    PlanAction fail;
    fail.kind = PlanAction::Kind::kFail;
    fail.failure = PlanAction::Failure::kDispatch;
    fail.id = range.id;
    fail.error = situation_.repairRequested ? DownloadError::RepairFailError
                                            : DownloadError::DispatchFailError;
    fail.curlError = range.transferResult;
    fail.failLink = range.url;
    Add(actions, fail);
    gaveUp = true;
    return;
  }
  Add(actions, ChangeRange(range.id, range.end, E_Status_Replaced));
  Add(actions, StartRange(range.id, range.pos, range.end, url));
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
    Add(actions, ChangeRange(range.id, range.end, E_Status_StopByDispatch));
    return;
  }
  std::string url = BestUrl(&range.url, actions);
  if (url.empty()) url = TakeFallback(range.url, kFallbackForStall, actions);
  // Nowhere to go: the range keeps waiting on its own mirror.
  if (url.empty()) return;
  Add(actions, ChangeRange(range.id, range.pos, E_Status_StopByDispatch));
  Add(actions, StartRange(range.id, range.pos, range.end, url));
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
  std::string url = BestUrl(&target.url, actions);
  if (url.empty()) url = TakeFallback(finished.url, kFallbackForSplit, actions);
  if (url.empty()) url = finished.url;
  const int64_t half = remaining / 2;
  Add(actions, StartRange(target.id, target.pos + half, target.end, url));
  Add(actions, ChangeRange(target.id, target.end - half, target.status));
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

bool RangePlanner::RepairBlock(int64_t first, int64_t last, bool reportNoMirror,
                               std::vector<PlanAction>& actions) {
  const RangeItem* covering = nullptr;
  for (const auto& entry : situation_.ranges) {
    if (entry.second.start <= first && entry.second.end >= last) {
      covering = &entry.second;
      break;
    }
  }
  const std::string coveringUrl = covering != nullptr ? covering->url : std::string();
  std::string url = BestUrl(covering != nullptr ? &coveringUrl : nullptr, actions);
  if (url.empty()) url = TakeFallback(coveringUrl, kFallbackForRepair, actions);
  if (url.empty()) {
    if (!reportNoMirror) return false;
    PlanAction none;
    none.kind = PlanAction::Kind::kRepairNoMirror;
    none.start = first;
    none.end = last;
    Add(actions, none);
    return false;
  }
  PlanAction repair;
  repair.kind = PlanAction::Kind::kStartRange;
  repair.repair = true;
  repair.start = first;
  repair.end = last;
  repair.url = url;
  Add(actions, repair);
  return true;
}

std::vector<PlanAction> RangePlanner::RepairFoundBlocks(const std::vector<size_t>& blocks) {
  std::vector<PlanAction> actions;
  for (size_t k : blocks) {
    if (BlockFirst(k) >= static_cast<int64_t>(situation_.fileSize)) continue;
    RepairBlock(BlockFirst(k), BlockLast(k), false, actions);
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
        const int64_t first = static_cast<int64_t>(k * kDigestBlockSize);
        const int64_t lastByte = k + 1 == good.size()
                                     ? static_cast<int64_t>(situation_.fileSize) - 1
                                     : first + static_cast<int64_t>(kDigestBlockSize) - 1;
        settled[k] = RepairBlock(first, lastByte, true, actions);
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
    if (covered) Add(actions, ChangeRange(range.id, range.end, E_Status_StopByDispatch));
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

const char* PlanActionKindName(PlanAction::Kind kind) {
  switch (kind) {
    case PlanAction::Kind::kChangeRange:
      return "change";
    case PlanAction::Kind::kStartRange:
      return "start";
    case PlanAction::Kind::kUseFallback:
      return "fallback";
    case PlanAction::Kind::kRepairNoMirror:
      return "repair-no-mirror";
    case PlanAction::Kind::kRepairPass:
      return "repair-pass";
    case PlanAction::Kind::kVerify:
      return "verify";
    case PlanAction::Kind::kFinish:
      return "finish";
    case PlanAction::Kind::kFail:
      return "fail";
  }
  return "?";
}
