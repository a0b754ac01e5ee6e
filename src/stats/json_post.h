// JSON POST of the web statistics client: one libcurl transfer, tried up to
// three times.
#pragma once
#include <atomic>
#include <string>

#include "stats/web_stats_manager.h"

constexpr int kPostJsonAttempts = 3;
constexpr long kPostJsonTimeoutSeconds = 20;

// Posts `body` as "Content-Type: application/json" to `url`; `response`
// receives what the server sends. Each attempt starts with an empty
// `response`, so a retry after a cut transfer leaves no bytes of the cut
// one in front of the answer. Attempts stop
// at the first transfer that completes, whatever its HTTP status. On failure
// `errorText` is libcurl's text of the last result, logged through `log` (when
// not null) as "error curl post: ...". A set `cancel` (may be null) ends the
// running transfer and the remaining attempts.
bool PostJson(const std::string& url, const std::string& body, std::string& response,
              std::string& errorText, WebStatsLogCallback log,
              const std::atomic<bool>* cancel = nullptr);
