// When the client keeps its cached answer instead of the service's fresh one.
#include "stats/check_new_version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using date = CalendarDate;

const date kToday(2024, 5, 20);

std::string DaysAgo(int count) { return FormatUpdateTime(AddDays(kToday, -count)); }

TEST(KeepCachedAnswerTest, AllConditionsMustHold) {
  const struct {
    std::string cached;
    int32_t newVersion;
    bool keep;
  } kCases[] = {
      // Same version, a token, 30 days old: kept; 31 days: replaced.
      {R"({"api_version":7,"user_info":{"token_id":"T"},"update_time":")" + DaysAgo(30) + "\"}", 7,
       true},
      {R"({"api_version":7,"user_info":{"token_id":"T"},"update_time":")" + DaysAgo(31) + "\"}", 7,
       false},
      // Without user_info the token condition holds.
      {R"({"api_version":7,"update_time":")" + DaysAgo(0) + "\"}", 7, true},
      // An empty, missing or non-text token is always replaced.
      {R"({"api_version":7,"user_info":{"token_id":""},"update_time":")" + DaysAgo(0) + "\"}", 7,
       false},
      {R"({"api_version":7,"user_info":{},"update_time":")" + DaysAgo(0) + "\"}", 7, false},
      {R"({"api_version":7,"user_info":{"token_id":5},"update_time":")" + DaysAgo(0) + "\"}", 7,
       false},
      // A user_info that is no object does not count as one.
      {R"({"api_version":7,"user_info":"x","update_time":")" + DaysAgo(0) + "\"}", 7, true},
      // Another version, or none.
      {R"({"api_version":6,"update_time":")" + DaysAgo(0) + "\"}", 7, false},
      {R"({"api_version":"7","update_time":")" + DaysAgo(0) + "\"}", 7, false},
      {R"({"update_time":")" + DaysAgo(0) + "\"}", 0, false},
      // A missing, empty or unreadable date counts as old.
      {R"({"api_version":7})", 7, false},
      {R"({"api_version":7,"update_time":""})", 7, false},
      {R"({"api_version":7,"update_time":"soon"})", 7, false},
      {R"({"api_version":7,"update_time":20240520})", 7, false},
      // Other date forms are read too.
      {R"({"api_version":7,"update_time":"2024/05/01"})", 7, true},
      {R"({"api_version":7,"update_time":"2024.4.19"})", 7, false},
      // Nothing cached.
      {"", 0, false},
  };
  for (const auto& c : kCases) {
    JsonDoc cached;
    cached.Parse(c.cached);
    EXPECT_EQ(KeepCachedAnswer(cached, c.newVersion, kToday), c.keep) << c.cached;
  }
}

}  // namespace
