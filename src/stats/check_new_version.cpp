/*
 * Asks the user-information service for its answer and, when it is accepted, stores it as the web
 * stats result and, if configured, in the cache file. CheckNewVersion runs the request and then
 * ApplyUserInfoAnswer inside catch blocks, so any exception is only logged. An answer is used only
 * when its cscode is 0, its data is an object with an api_version, and KeepCachedAnswer does not
 * prefer the cached result. state.resultText is read and written only under WebStatsResultLock.
 */
#include "stats/check_new_version.h"

#include <exception>
#include <utility>

#include "stats/related_product.h"
#include "stats/user_info_request.h"
#include "stats/web_stats_cache.h"

namespace {

constexpr char kCscode[] = "cscode";
constexpr char kData[] = "data";
constexpr char kApiVersion[] = "api_version";
constexpr char kUserInfo[] = "user_info";
constexpr char kTokenId[] = "token_id";
constexpr char kUpdateTime[] = "update_time";

// Source line numbers that the service's log readers have always seen.
constexpr int kStdExceptionLine = 496;
constexpr int kOtherExceptionLine = 500;

// The steps of CheckNewVersion; exceptions are caught by the caller.
void RunCheck(const WebStatsConfig& config, WebStatsState& state,
              const std::atomic<bool>& interrupted) {
  std::string response;
  // A failed or interrupted request returns here and leaves state.resultText and the cache
  // untouched.
  if (!RequestUserInfo(config, response, state.log.load(), &interrupted)) return;
  ApplyUserInfoAnswer(response, config, state, LocalToday());
}

}  // namespace

void ApplyUserInfoAnswer(const std::string& response, const WebStatsConfig& config,
                         WebStatsState& state, const CalendarDate& today) {
  const WebStatsLogCallback log = state.log.load();
  JsonDoc answer;
  answer.Parse(response);
  int32_t cscode = 0;
  // A missing cscode counts as a failure, just like a nonzero one.
  if (!answer.GetInt(kCscode, cscode) || cscode != 0) {
    if (log != nullptr) log("Get cscode from Web stats failed, %s\n", response.c_str());
    return;
  }
  JsonView dataView;
  JsonDoc data;
  // GetObject checks that data is an object; Take then moves it into its own document, which is
  // edited and printed below.
  if (!answer.GetObject(kData, dataView) || !answer.Take(kData, data)) {
    if (log != nullptr) log("Get data from Web stats failed, %s\n", response.c_str());
    return;
  }

  // The cached result is parsed under the same lock as the write below, so a concurrent update
  // cannot be half-read.
  JsonDoc cached;
  {
    std::lock_guard<std::mutex> hold(WebStatsResultLock());
    cached.Parse(state.resultText);
  }
  int32_t newVersion = 0;
  int32_t oldVersion = 0;
  const bool hasNewVersion = data.GetInt(kApiVersion, newVersion);
  // oldVersion is used only in the log line below and stays 0 when the cache has none.
  cached.GetInt(kApiVersion, oldVersion);
  if (log != nullptr) log("Check web api version,%d.%d\n", newVersion, oldVersion);
  if (!hasNewVersion) {
    if (log != nullptr) log("Parse api version failed,%s\n", response.c_str());
    return;
  }
  // A current cache wins, so nothing is replaced and no cache file is written.
  if (KeepCachedAnswer(cached, newVersion, today)) return;

  ProcessRelatedProducts(data, config.productKind, log);

  std::string resultText;
  {
    std::lock_guard<std::mutex> hold(WebStatsResultLock());
    // The service's own "update_time" stays when it sent one.
    data.AddString(kUpdateTime, FormatUpdateTime(today));
    state.resultText = data.Print();
    resultText = state.resultText;
  }
  if (config.writeCache) {
    const bool saved = SaveWebStatsCache(WebStatsCachePath(config.cacheFolder), resultText);
    if (!saved && log != nullptr) log("Error: write cache file failed!\n");
    if (log != nullptr)
      log("CheckNewVersion: Update cache file %s\n", saved ? "success" : "failed");
  }
}

std::mutex& WebStatsResultLock() {
  // This mutex is never destroyed, so code that runs during shutdown can still lock it.
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

// True only when the cached api_version equals newVersion, any user_info has a non-empty token_id,
// and update_time is non-empty and recent by IsRecentUpdateTime. For example, a cached version of
// 3 against a new one of 4 gives false, so the new answer is applied.
bool KeepCachedAnswer(const JsonView& cached, int32_t newVersion,
                      const CalendarDate& today) {
  int32_t oldVersion = 0;
  if (!cached.GetInt(kApiVersion, oldVersion) || oldVersion != newVersion) return false;
  JsonView userInfo;
  if (cached.GetObject(kUserInfo, userInfo)) {
    std::string token;
    if (!userInfo.GetString(kTokenId, token) || token.empty()) return false;
  }
  std::string updateTime;
  if (!cached.GetString(kUpdateTime, updateTime) || updateTime.empty()) return false;
  return IsRecentUpdateTime(updateTime, today);
}

void CheckNewVersion(const WebStatsConfig& config, WebStatsState& state,
                     const std::atomic<bool>& interrupted) {
  try {
    RunCheck(config, state, interrupted);
  } catch (const std::exception& error) {
    if (const WebStatsLogCallback log = state.log.load()) {
      log("Error: WebStatsManager catch exception!! %s %s %d\n", error.what(), "WebStatsManager",
          kStdExceptionLine);
    }
  } catch (...) {
    if (const WebStatsLogCallback log = state.log.load()) {
      log("Error: WebStatsManager catch exception!! %s %d\n", "WebStatsManager",
          kOtherExceptionLine);
    }
  }
}
