// The attempts of one statistics report. Every report of a run goes through
// SendWithRetry: the service may be briefly unreachable, so a report is tried
// again after a pause; one that fails all its attempts is dropped, and the
// user is never told.
#pragma once
#include <chrono>
#include <functional>

// Up to ten attempts, with a 500 ms pause after each one the service did not
// take.
struct ReportRetry {
  int attempts = 10;
  std::chrono::milliseconds pause{500};
};

struct RetryResult {
  bool delivered = false;
  int attempts = 0;  // attempts made
};

// Runs `attempt` until it answers true or `retry.attempts` were made, calling
// `pause` with retry.pause after every attempt that answered false (the last
// one included). `stop`, when given, is asked before each attempt: once it
// answers true, no further attempt starts.
RetryResult SendWithRetry(const ReportRetry& retry, const std::function<bool()>& attempt,
                          const std::function<void(std::chrono::milliseconds)>& pause,
                          const std::function<bool()>& stop = nullptr);
