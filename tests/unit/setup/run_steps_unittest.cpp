// The step runner: steps run in order until one does not end kDone; only
// that step's handler for its end runs, and no later step runs.
#include "setup/run_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Steps a, b, c ending as `ends` says; every body and handler writes to the
// trace ("a", "b!" for b's failure handler, "b~" for its cancel handler).
std::vector<RunStep> TracedSteps(const std::vector<StepEnd>& ends, std::string& trace) {
  std::vector<RunStep> steps;
  const char* names[] = {"a", "b", "c"};
  for (size_t i = 0; i < ends.size(); ++i) {
    const std::string name = names[i];
    const StepEnd end = ends[i];
    steps.push_back(RunStep{name,
                            [&trace, name, end] {
                              trace += name;
                              return end;
                            },
                            [&trace, name] { trace += name + "!"; },
                            [&trace, name] { trace += name + "~"; }});
  }
  return steps;
}

TEST(RunSteps, RunsInOrderUntilAStepEndsAndThenOnlyThatStepsHandler) {
  struct Case {
    std::vector<StepEnd> ends;
    std::string trace;
    std::string step;  // of the result
    StepEnd end;
  };
  const StepEnd done = StepEnd::kDone, failed = StepEnd::kFailed, cancelled = StepEnd::kCancelled,
                stopped = StepEnd::kStopped;
  const Case cases[] = {
      {{done, done, done}, "abc", "", done},
      {{done, failed, done}, "abb!", "b", failed},
      {{failed, done, done}, "aa!", "a", failed},
      {{done, done, cancelled}, "abcc~", "c", cancelled},
      {{done, stopped, done}, "ab", "b", stopped},
      {{}, "", "", done},
  };
  for (const Case& k : cases) {
    std::string trace;
    const StepsResult result = RunSteps(TracedSteps(k.ends, trace));
    EXPECT_EQ(trace, k.trace);
    EXPECT_EQ(result.step, k.step) << k.trace;
    EXPECT_EQ(result.end, k.end) << k.trace;
  }
}

TEST(RunSteps, AStepWithoutAHandlerForItsEndStillStopsTheRun) {
  std::string trace;
  std::vector<RunStep> steps = {
      {"first",
       [&] {
         trace += "1";
         return StepEnd::kFailed;
       },
       {},
       {}},
      {"second",
       [&] {
         trace += "2";
         return StepEnd::kDone;
       },
       {},
       {}},
  };
  const StepsResult result = RunSteps(steps);
  EXPECT_EQ(trace, "1");
  EXPECT_EQ(result.step, "first");
  EXPECT_EQ(result.end, StepEnd::kFailed);
}

}  // namespace
