// How a report travels: its whole-transfer time-out, adjustable by tests
// that need a hanging service to give up quickly.
#pragma once

// CURLOPT_TIMEOUT of a report, in seconds.
constexpr long kReportTimeoutSeconds = 20000;

// The time-out in force.
long ReportTimeoutSeconds();
// Tests only: use `seconds` instead; 0 goes back to kReportTimeoutSeconds.
void SetReportTimeoutForTesting(long seconds);
