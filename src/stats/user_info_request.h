// The request of the user-information service: a JSON body naming the
// machine, the e-mail, the product's domain, the application and the
// edition, posted to "/api/user/info" of the service's host.
#pragma once
#include <atomic>
#include <string>

#include "stats/web_stats_manager.h"

constexpr char kUserInfoPath[] = "/api/user/info";

// `text` as the inside of a JSON string: '"' and '\\' escaped, control
// characters as \b, \f, \n, \r, \t or \u00XX; other bytes (UTF-8) as they
// are.
std::string JsonStringEscape(const std::string& text);

// {"machine_id":"..", "email":"..", "domain":"..", "app_id":"..",
// "app_platform":".."} with the escaped values of `config`, spaced as the
// service has always received it.
std::string BuildUserInfoRequestBody(const WebStatsConfig& config);

// UserInfoServiceBaseUrl() + kUserInfoPath.
std::string UserInfoRequestUrl();

// PostJson of the body to the service; the answer's bytes in `response`.
bool RequestUserInfo(const WebStatsConfig& config, std::string& response, WebStatsLogCallback log,
                     const std::atomic<bool>* cancel);
