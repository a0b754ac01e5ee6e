// The worker of the web statistics client: asks the service, checks the
// answer, and replaces the client's result text unless the cached answer is
// still good.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "stats/json_doc.h"
#include "stats/update_time.h"
#include "stats/web_stats_manager.h"

// What a client shares with its workers. Workers hold it by shared
// ownership, so one that outlives its client still has it.
struct WebStatsState {
  // Guarded by WebStatsResultLock().
  std::string resultText;
  std::atomic<WebStatsLogCallback> log{nullptr};
};

// The result lock of every client in the process.
std::mutex& WebStatsResultLock();

// True when the cached answer stays: its "api_version" equals `newVersion`,
// its "user_info" (when it has one) holds a non-empty "token_id", and its
// "update_time" is recent (IsRecentUpdateTime).
bool KeepCachedAnswer(const JsonView& cached, int32_t newVersion,
                      const CalendarDate& today);

// The checks of one answer of the user-information service and what follows
// them (the steps of CheckNewVersion after the request), with `today` as the
// local date. Problems end it with a log line; exceptions are left to the
// caller.
void ApplyUserInfoAnswer(const std::string& response, const WebStatsConfig& config,
                         WebStatsState& state, const CalendarDate& today);

// One query: request, checks, related products, "update_time", the new
// result text and (with config.writeCache) the cache file. Problems end it
// with a log line; nothing escapes. A set `interrupted` ends the transfer.
void CheckNewVersion(const WebStatsConfig& config, WebStatsState& state,
                     const std::atomic<bool>& interrupted);
