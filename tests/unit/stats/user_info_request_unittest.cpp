// The user-information request body: the service's field names, order and
// spacing, with every value escaped as a JSON string.
#include "stats/user_info_request.h"

#include <gtest/gtest.h>

#include <string>

#include "stats/json_doc.h"
#include "system/site_settings.h"

namespace {

// Expects the exact text of the builder: five members in the order machine_id, email, domain,
// app_id, app_platform, joined by ", ". An empty email is still written as an empty string and is
// not dropped.
TEST(UserInfoRequestTest, PlainValuesGiveTheServicesBody) {
  WebStatsConfig config;
  config.machineId = "00-1a-2b-3c-4d-5e:08-60-6e-11-22-33";
  config.email = "";
  config.domain = "orvane-downloader.example";
  config.appId = "orvane_downloader";
  config.platform = "x86";
  EXPECT_EQ(BuildUserInfoRequestBody(config),
            "{\"machine_id\":\"00-1a-2b-3c-4d-5e:08-60-6e-11-22-33\", \"email\":\"\", "
            "\"domain\":\"orvane-downloader.example\", \"app_id\":\"orvane_downloader\", "
            "\"app_platform\":\"x86\"}");
}

TEST(UserInfoRequestTest, EscapesJsonStringCharacters) {
  const struct {
    std::string text;
    const char* escaped;
  } kCases[] = {
      {"", ""},
      {"plain-text_1.2", "plain-text_1.2"},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\x00\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
      {"/", "/"},
      {"\x7f", "\x7f"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : kCases) EXPECT_EQ(JsonStringEscape(c.text), c.escaped) << c.text;
}

// Each value is built to end its string or object early. Parsing the body back and comparing
// member names and values shows that escaping keeps every value inside its own field.
TEST(UserInfoRequestTest, HostileValuesStayInsideTheirFields) {
  WebStatsConfig config;
  config.machineId = "m\", \"email\":\"injected";
  config.email = "a\\\"@b\n";
  // The explicit length keeps the embedded NUL as the middle of three bytes.
  config.domain = std::string("d\0x", 3);
  config.appId = "}{";
  config.platform = "x64\"}";
  JsonDoc body;
  ASSERT_TRUE(body.Parse(BuildUserInfoRequestBody(config))) << BuildUserInfoRequestBody(config);
  EXPECT_EQ(body.MemberNames(),
            (std::vector<std::string>{"machine_id", "email", "domain", "app_id", "app_platform"}));
  std::string value;
  EXPECT_TRUE(body.GetString("machine_id", value));
  EXPECT_EQ(value, config.machineId);
  EXPECT_TRUE(body.GetString("email", value));
  EXPECT_EQ(value, config.email);
  EXPECT_TRUE(body.GetString("app_id", value));
  EXPECT_EQ(value, config.appId);
  EXPECT_TRUE(body.GetString("app_platform", value));
  EXPECT_EQ(value, config.platform);
  // cJSON ends texts at a NUL; the escape itself is in the body.
  EXPECT_NE(BuildUserInfoRequestBody(config).find("d\\u0000x"), std::string::npos);
}

// The address is the base followed by "/api/user/info". An empty override brings back the
// configured base, so clearing it at the end keeps it from reaching later tests.
TEST(UserInfoRequestTest, AddressIsTheSettingOrTheTestOverride) {
  EXPECT_EQ(UserInfoRequestUrl(), std::string(site::kUserInfoBaseUrl) + "/api/user/info");
  SetUserInfoServiceBaseUrlForTesting("http://127.0.0.1:9");
  EXPECT_EQ(UserInfoRequestUrl(), "http://127.0.0.1:9/api/user/info");
  SetUserInfoServiceBaseUrlForTesting("");
  EXPECT_EQ(UserInfoRequestUrl(), std::string(site::kUserInfoBaseUrl) + "/api/user/info");
}

}  // namespace
