// How a report travels: its whole-transfer time-out (adjustable by tests
// that need a hanging service to give up quickly), the longest answer taken
// and the rule that says whether the service took the report.
#pragma once
#include <cstddef>
#include <string>

// Longest answer of the service taken, as for the user-information client:
// a longer one fails the transfer, so a broken or hostile service cannot
// make the setup hold an answer without bound.
constexpr size_t kReportMaxAnswer = 8 * 1024 * 1024;

// Bound of one report attempt, in seconds: both the connection
// (CURLOPT_CONNECTTIMEOUT) and the whole transfer (CURLOPT_TIMEOUT). A
// hanging statistics service thus costs at most this per attempt, and a
// hidden setup process waiting for its end report cannot linger for hours.
constexpr long kReportTimeoutSeconds = 30;

// The time-out in force (connection and whole transfer).
long ReportTimeoutSeconds();
// Tests only: use `seconds` instead; 0 goes back to kReportTimeoutSeconds.
void SetReportTimeoutForTesting(long seconds);

// The rule that says whether the service took a report: its answer is
// {"result":{"res":true,...},...}.
bool IsReportDelivered(const std::string& answer);
