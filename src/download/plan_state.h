// What the range planner's actions change, and the one place they change it.
// The planner keeps a copy it changes as it answers, so that its later
// rules see what its earlier actions did; the engine keeps the run's own and
// applies the same actions to it. Both go through Apply, so the two tables
// stay alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "download/plan_action.h"
#include "download/range_item.h"

struct PlanState {
  RangeTable ranges;
  // Blocks found bad so far in the run, by block index.
  std::map<size_t, BlockFault> blockFaults;
  // A repair range was scheduled in this run (turns error 16 into 19).
  bool repairRequested = false;
  int32_t repairPasses = 0;
  NetworkWait wait;

  // Applies what `action` changes here (a range changed or started at tick
  // `now`, a block fault, a repair pass, the wait); the other kinds change
  // nothing. The range a kStartRange entered, else null.
  RangeItem* Apply(const PlanAction& action, uint32_t now);

  // The range a kStartRange action enters into `ranges` (under the next id),
  // created at tick `now`.
  static RangeItem NewRange(const RangeTable& ranges, const PlanAction& start, uint32_t now);
};
