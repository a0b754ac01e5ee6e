/*
 * Builds the two range actions the planner makes most often, and gives each action kind a short
 * name for the log.
 */
#include "download/plan_action.h"

// Only kind, id, end and status are set; stalled stays false, so applying it keeps the range's
// speed.
PlanAction ChangeRangeAction(int32_t id, int64_t end, int status) {
  PlanAction change;
  change.kind = PlanAction::Kind::kChangeRange;
  change.id = id;
  change.end = end;
  change.status = status;
  return change;
}

// repair stays false and id is the source range, so NewRange starts from a copy of that range.
PlanAction StartRangeAction(int32_t id, int64_t start, int64_t end, const std::string& url) {
  PlanAction next;
  next.kind = PlanAction::Kind::kStartRange;
  next.id = id;
  next.start = start;
  next.end = end;
  next.url = url;
  return next;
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
    case PlanAction::Kind::kBlockFault:
      return "block-fault";
    case PlanAction::Kind::kRepairPass:
      return "repair-pass";
    case PlanAction::Kind::kVerify:
      return "verify";
    case PlanAction::Kind::kFinish:
      return "finish";
    case PlanAction::Kind::kFail:
      return "fail";
    case PlanAction::Kind::kNetworkWait:
      return "network-wait";
    case PlanAction::Kind::kAskMirror:
      return "ask";
  }
  // Reached only for a value outside the enum.
  return "?";
}
