// The installation as a list of steps run in order by one runner: each step
// has a name, a body, and what happens when the body fails or is cancelled.
// The controller builds the list (download, unpack, thank-you page, main
// exe, register, finish); the runner knows nothing of what a step does.
#pragma once
#include <functional>
#include <string>
#include <vector>

// How a step's body ended.
enum class StepEnd {
  kDone,       // go on with the next step
  kFailed,     // the step's onFailed runs, then the run stops
  kCancelled,  // the step's onCancelled runs, then the run stops
  kStopped,    // the run stops quietly (nothing to report)
};

struct RunStep {
  std::string name;
  std::function<StepEnd()> run;
  // Either may be empty: nothing to do on that end.
  std::function<void()> onFailed;
  std::function<void()> onCancelled;
};

// What ended a run: the step's name and how (kDone with an empty name when
// every step ran).
struct StepsResult {
  std::string step;
  StepEnd end = StepEnd::kDone;
};

// Runs `steps` in order until one does not end kDone, then that step's
// handler for its end.
StepsResult RunSteps(const std::vector<RunStep>& steps);
