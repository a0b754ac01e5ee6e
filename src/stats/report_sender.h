// How a report travels: its whole-transfer time-out (adjustable by tests
// that need a hanging service to give up quickly) and the rule that says
// whether the service took the report; its answer is taken up to
// kMaxServiceAnswerBytes (stats/capped_answer.h).
#pragma once
#include <cstddef>
#include <string>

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
