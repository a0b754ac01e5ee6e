/*
 * Runs the retry loop of a report, with waiting and cancellation supplied by the caller.
 */
#include "stats/report_retry.h"

RetryResult SendWithRetry(const ReportRetry& retry, const std::function<bool()>& attempt,
                          const std::function<void(std::chrono::milliseconds)>& pause,
                          const std::function<bool()>& stop) {
  RetryResult result;
  // A stop already set before the first attempt gives zero attempts and not delivered.
  while (result.attempts < retry.attempts && !(stop && stop())) {
    ++result.attempts;
    if (attempt()) {
      result.delivered = true;
      break;
    }
    pause(retry.pause);
  }
  return result;
}
