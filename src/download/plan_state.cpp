/*
 * Applies planner actions to the range table and to the run's fault, repair and wait records. The
 * planner's copy and the engine's both go through this one path.
 */
#include "download/plan_state.h"

RangeItem PlanState::NewRange(const RangeTable& ranges, const PlanAction& start, uint32_t now) {
  RangeItem range;
  // A continuation or split piece is a copy of the range it comes from.
  if (start.id >= 0) {
    const auto from = ranges.find(start.id);
    if (from != ranges.end()) range = from->second;
  }
  // The new id is the table's size: with ranges 0..4 present, the new range gets 5.
  range.id = static_cast<int32_t>(ranges.size());
  range.url = start.url;
  range.start = range.pos = start.start;
  range.end = start.end;
  // The transfer and timing fields are reset so a copied range inherits none of its source's
  // transfer.
  range.transfer = nullptr;
  range.transferResult = 0;
  range.speed = 0;
  range.lastDataTick = range.createTick = now;
  range.endTick = 0;
  range.status = E_Status_Runing;
  return range;
}

RangeItem* PlanState::Apply(const PlanAction& action, uint32_t now) {
  switch (action.kind) {
    case PlanAction::Kind::kChangeRange: {
      // operator[] enters a default range if the id is absent.
      RangeItem& range = ranges[action.id];
      range.end = action.end;
      range.status = action.status;
      // A stalled transfer's last speed says nothing of its mirror.
      if (action.stalled) range.speed = 0;
      return nullptr;
    }
    case PlanAction::Kind::kStartRange: {
      const RangeItem range = NewRange(ranges, action, now);
      if (action.repair) repairRequested = true;
      return &(ranges[range.id] = range);
    }
    case PlanAction::Kind::kBlockFault:
      // Replaces whatever was known of this block's writers before.
      blockFaults[action.block] = action.fault;
      return nullptr;
    case PlanAction::Kind::kRepairPass:
      ++repairPasses;
      repairRequested = true;
      return nullptr;
    case PlanAction::Kind::kNetworkWait:
    // Both kinds carry the wait as it now stands.
    case PlanAction::Kind::kAskMirror:
      wait = action.wait;
      return nullptr;
    default:
      return nullptr;
  }
}
