// One download as a step: each way the engine ends gives one typed outcome,
// the statistics hear the start and the end, and the engine is gone (its
// threads joined) when the step returns.
#include "setup/download_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "download/error_codes.h"
#include "unit/setup/fake_flow_services.h"

namespace {

using namespace setup_test;

// Bounded wait for `done`.
template <typename Done>
bool WaitUntil(Done done) {
  // Polls with 1 ms sleeps up to 10000 times and returns the last check, so a hang fails after
  // about ten seconds instead of blocking.
  for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

// A fresh fake setup for each run: a 1 MiB descriptor, the fake's tickStep set to 5000, and
// callbacks that count the start, keep the end and read the cancel flag.
struct StepRun {
  StepRun() {
    services.descriptor = DescriptorOfSize(1u << 20);
    services.tickStep = 5000;
  }
  DownloadResult Run() {
    DownloadSteps steps;
    // The cancel flag is atomic because the cancel test sets it on the test thread while Run polls
    // it on a worker.
    steps.cancelled = [this] { return cancel.load(); };
    steps.started = [this] { ++started; };
    steps.ended = [this](const DownloadOutcome& outcome) { ended = outcome; };
    return step.Run(L"Orvane Downloader(1.1.4.1).exe", false, steps);
  }

  FakeServices services;
  DownloadStep step{services};
  std::atomic<bool> cancel{false};
  int started = 0;
  std::optional<DownloadOutcome> ended;
};

TEST(DownloadStepTest, EachEndOfTheEngineGivesItsOutcome) {
  const int32_t needUpdate = static_cast<int32_t>(DownloadError::NeedUpdateDownload);
  const int32_t checkHash = static_cast<int32_t>(DownloadError::CheckHashError);
  const struct {
    const char* what;
    EngineScript script;
    bool fileThere;
    DownloadEnd end;
    int32_t reportedError;  // the statistics' error code
    int seconds;
  } cases[] = {
      {"finished and verified", {EngineScript::kSucceed, 0}, true, DownloadEnd::kSucceeded, 0, 5},
      {"complete already",
       {EngineScript::kAlreadyComplete, 0},
       true,
       DownloadEnd::kSucceeded,
       0,
       1},
      {"mirrors down", {EngineScript::kFail, 9}, false, DownloadEnd::kFailed, 9, 5},
      {"descriptor newer than the setup",
       {EngineScript::kFail, needUpdate},
       false,
       DownloadEnd::kOutOfDate,
       needUpdate,
       5},
      {"finished without a verified file",
       {EngineScript::kSucceed, 0},
       false,
       DownloadEnd::kFailed,
       checkHash,
       5},
  };
  // Each case gets a new StepRun, so engine counters and callbacks start from zero.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    StepRun run;
    run.services.scripts.push_back(k.script);
    // fileThere decides whether a verified file exists once the engine ends; a succeeding script
    // without that file becomes kFailed, with CheckHashError reported.
    run.services.engines.fileThere = k.fileThere;
    const DownloadResult result = run.Run();
    EXPECT_EQ(result.end, k.end);
    EXPECT_EQ(result.target, L"D:\\Downloads\\Orvane Downloader(1.1.4.1).exe");
    EXPECT_EQ(result.seconds, k.seconds);
    EXPECT_EQ(run.started, 1);
    ASSERT_TRUE(run.ended.has_value());
    EXPECT_EQ(run.ended->downloadOk, k.end == DownloadEnd::kSucceeded);
    EXPECT_EQ(run.ended->downloadErrorCode, k.reportedError);
    // The verified package only on success, as the engine handed it over.
    if (k.end == DownloadEnd::kSucceeded) {
      EXPECT_EQ(result.package.get(), run.services.engines.handedOver);
      EXPECT_TRUE(run.step.Finished());
    } else {
      EXPECT_EQ(result.package, nullptr);
    }
    EXPECT_TRUE(run.step.Ended());
    // Whatever the end, the step destroys its engine exactly once, no event reaches the engine
    // afterwards, and no progress source is left.
    EXPECT_EQ(run.services.engines.destroyed.load(), 1);
    EXPECT_EQ(run.services.engines.eventsAfterDestruction.load(), 0);
    EXPECT_EQ(run.step.Progress(), nullptr) << "an engine is left";
  }
}

TEST(DownloadStepTest, WithoutEngineOrDescriptorNothingRuns) {
  {
    SCOPED_TRACE("no engine");
    StepRun run;
    // When no engine can be made, neither callback runs.
    run.services.canMakeEngine = false;
    EXPECT_EQ(run.Run().end, DownloadEnd::kNoEngine);
    EXPECT_EQ(run.started, 0);
    EXPECT_FALSE(run.ended.has_value());
  }
  {
    SCOPED_TRACE("no descriptor");
    StepRun run;
    // An empty descriptor stops after the start callback: the engine is created and destroyed once
    // but never started, and no end is reported.
    run.services.descriptor.clear();
    EXPECT_EQ(run.Run().end, DownloadEnd::kNoDescriptor);
    EXPECT_EQ(run.started, 1);
    EXPECT_EQ(run.services.engines.started.load(), 0);
    EXPECT_FALSE(run.ended.has_value());
    EXPECT_EQ(run.services.engines.destroyed.load(), 1);
  }
}

TEST(DownloadStepTest, ACancelStopsTheEngineAndWaitsForItsThreads) {
  StepRun run;
  run.services.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  DownloadResult result;
  std::thread worker([&] { result = run.Run(); });
  // The scripted engine runs until stopped; waiting for 30 percent makes sure the cancel arrives
  // while it is running.
  ASSERT_TRUE(WaitUntil([&] { return run.step.Percent() == 30; }));
  run.cancel = true;
  run.step.Stop();
  worker.join();
  EXPECT_EQ(result.end, DownloadEnd::kCancelled);
  EXPECT_FALSE(run.ended.has_value()) << "a cancelled download has no end to report";
  EXPECT_GE(run.services.engines.stopped.load(), 1);
  EXPECT_EQ(run.services.engines.destroyed.load(), 1);
  EXPECT_EQ(run.services.engines.eventsAfterDestruction.load(), 0);
  // A cancel leaves Ended false and reports no end, even though the engine was stopped and
  // destroyed once.
  EXPECT_FALSE(run.step.Ended());
}

// OnEvent is called directly, without Run, and every event returns 1.
TEST(DownloadStepTest, ProgressEventsGiveThePercentAndTheEnd) {
  StepRun run;
  const struct {
    int32_t event;
    intptr_t a, b;
    int percent;
    bool ended, finished;
  } events[] = {
      {kEventProgress, 50, 200, 25, false, false},
      {kEventProgress, 10, 0, 25, false, false},  // no total: unchanged
      {kEventProgress, 199, 200, 99, false, false},
      {kEventRangeEnded, 1, 1, 99, false, false},
      {kEventFinished, 200, 200, 99, true, true},
  };
  // Percent is progress a over total b, rounded down, so 199 of 200 gives 99. An event with total
  // 0, a range end or the finish leaves it unchanged, and only the finish sets both Ended and
  // Finished.
  for (const auto& e : events) {
    EXPECT_EQ(run.step.OnEvent(e.event, e.a, e.b), 1);
    EXPECT_EQ(run.step.Percent(), e.percent) << e.event;
    EXPECT_EQ(run.step.Ended(), e.ended) << e.event;
    EXPECT_EQ(run.step.Finished(), e.finished) << e.event;
  }
  StepRun failed;
  // A failure event ends the step without marking it finished.
  failed.step.OnEvent(kEventFailed, 0, 0);
  EXPECT_TRUE(failed.step.Ended());
  EXPECT_FALSE(failed.step.Finished());
}

}  // namespace
