/*
 * Drives SendWithRetry with a scripted service whose send, pause and stop callbacks are lambdas
 * over its own counters. Attempts, pauses and stop points can therefore be counted without a
 * network and without real waiting.
 */
#include "stats/report_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

// A report service that refuses the first `refusals` attempts.
struct ScriptedService {
  int refusals = 0;
  int attempts = 0;
  std::vector<milliseconds> pauses;

  // Each send counts one attempt and succeeds once attempts exceed refusals. A negative stopBefore
  // passes an empty stop function; otherwise the stop fires once that many attempts have been
  // made.
  RetryResult Send(const ReportRetry& retry, int stopBefore = -1) {
    return SendWithRetry(
        retry, [this] { return ++attempts > refusals; },
        [this](milliseconds pause) { pauses.push_back(pause); },
        stopBefore < 0 ? std::function<bool()>()
                       : [this, stopBefore] { return attempts >= stopBefore; });
  }
};

TEST(SendWithRetry, TriesUntilDeliveredPausingAfterEachRefusal) {
  struct Case {
    int refusals;
    bool delivered;
    int attempts;
  } cases[] = {{0, true, 1}, {1, true, 2}, {9, true, 10}, {10, false, 10}, {50, false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusals);
    ScriptedService service;
    service.refusals = c.refusals;
    const RetryResult result = service.Send(ReportRetry{});
    EXPECT_EQ(result.delivered, c.delivered);
    EXPECT_EQ(result.attempts, c.attempts);
    EXPECT_EQ(service.attempts, c.attempts);
    // A pause follows every refused attempt, the last one included.
    const int refused = c.delivered ? c.attempts - 1 : c.attempts;
    EXPECT_EQ(service.pauses, std::vector<milliseconds>(refused, milliseconds(500)));
  }
}

TEST(SendWithRetry, AStopEndsTheAttemptsBeforeTheNextOne) {
  ScriptedService service;
  service.refusals = 50;
  const RetryResult stopped = service.Send(ReportRetry{}, 3);
  EXPECT_FALSE(stopped.delivered);
  EXPECT_EQ(stopped.attempts, 3);

  ScriptedService early;
  // The stop is asked before the first attempt too, so no pause is recorded either.
  const RetryResult none = early.Send(ReportRetry{}, 0);  // stopped before any attempt
  EXPECT_FALSE(none.delivered);
  EXPECT_EQ(none.attempts, 0);
  EXPECT_TRUE(early.pauses.empty());
}

TEST(SendWithRetry, TakesItsAttemptsAndPauseFromTheRetry) {
  ScriptedService service;
  service.refusals = 50;
  // Two attempts with a 7 ms pause record two pauses, because the final refusal is also followed
  // by one.
  const RetryResult result = service.Send(ReportRetry{2, milliseconds(7)});
  EXPECT_EQ(result.attempts, 2);
  EXPECT_EQ(service.pauses, std::vector<milliseconds>(2, milliseconds(7)));
}

}  // namespace
