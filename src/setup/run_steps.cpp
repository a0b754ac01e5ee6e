/*
 * Runs the steps in order, stops at the first one that does not end kDone, calls its handler, and
 * returns that step and its end.
 */
#include "setup/run_steps.h"

StepsResult RunSteps(const std::vector<RunStep>& steps) {
  for (const RunStep& step : steps) {
    const StepEnd end = step.run ? step.run() : StepEnd::kDone;
    if (end == StepEnd::kDone) continue;
    if (end == StepEnd::kFailed && step.onFailed) step.onFailed();
    if (end == StepEnd::kCancelled && step.onCancelled) step.onCancelled();
    return StepsResult{step.name, end};
  }
  return StepsResult{};
}
