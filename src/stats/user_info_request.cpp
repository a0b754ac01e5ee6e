/*
 * Builds the JSON body and the address of the user-information request and posts it through
 * PostJson, escaping each value by hand.
 */
#include "stats/user_info_request.h"

#include "stats/json_post.h"

std::string JsonStringEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '"':
        escaped += "\\\"";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      case '\b':
        escaped += "\\b";
        break;
      case '\f':
        escaped += "\\f";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        if (c < 0x20) {
          escaped += "\\u00";
          escaped += kHex[c >> 4];
          escaped += kHex[c & 0x0F];
        } else {
          escaped += byte;
        }
    }
  }
  return escaped;
}

std::string BuildUserInfoRequestBody(const WebStatsConfig& config) {
  // Every value passes through JsonStringEscape, and an empty field still goes out as an empty
  // string.
  return "{\"machine_id\":\"" + JsonStringEscape(config.machineId) + "\", \"email\":\"" +
         JsonStringEscape(config.email) + "\", \"domain\":\"" + JsonStringEscape(config.domain) +
         "\", \"app_id\":\"" + JsonStringEscape(config.appId) + "\", \"app_platform\":\"" +
         JsonStringEscape(config.platform) + "\"}";
}

std::string UserInfoRequestUrl() { return UserInfoServiceBaseUrl() + kUserInfoPath; }

bool RequestUserInfo(const WebStatsConfig& config, std::string& response, WebStatsLogCallback log,
                     const std::atomic<bool>* cancel) {
  std::string errorText;
  // PostJson's error text is dropped; the caller gets only its success flag and the filled
  // response.
  return PostJson(UserInfoRequestUrl(), BuildUserInfoRequestBody(config), response, errorText, log,
                  cancel);
}
