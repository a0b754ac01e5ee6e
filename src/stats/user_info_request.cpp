#include "stats/user_info_request.h"

#include <boost/format.hpp>

#include "stats/json_post.h"

namespace {

constexpr char kBodyFormat[] =
    "{\"machine_id\":\"%1%\", \"email\":\"%2%\", \"domain\":\"%3%\", \"app_id\":\"%4%\", "
    "\"app_platform\":\"%5%\"}";

}  // namespace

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
  return (boost::format(kBodyFormat) % JsonStringEscape(config.machineId) %
          JsonStringEscape(config.email) % JsonStringEscape(config.domain) %
          JsonStringEscape(config.appId) % JsonStringEscape(config.platform))
      .str();
}

std::string UserInfoRequestUrl() { return UserInfoServiceBaseUrl() + kUserInfoPath; }

bool RequestUserInfo(const WebStatsConfig& config, std::string& response, WebStatsLogCallback log,
                     const std::atomic<bool>* cancel) {
  std::string errorText;
  return PostJson(UserInfoRequestUrl(), BuildUserInfoRequestBody(config), response, errorText, log,
                  cancel);
}
