// PostJson's attempts against a bare loopback socket that drops or answers
// each connection as a test script says: three transfers at most, the first
// complete one ends them, and each attempt starts with an empty answer.
#include "stats/json_post.h"

#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/stats/scripted_server.h"

namespace webclient_test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> g_lines;

void CollectLine(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_lines.push_back(line);
}

TEST(PostJsonTest, AttemptsByServerScript) {
  const std::string body = R"({"machine_id":"m"})";
  const std::string answer = R"({"cscode":0})";
  const struct {
    const char* what;
    std::vector<Reply> script;
    bool ok;
    int connections;
    std::string response;
  } kCases[] = {
      {"first attempt answered", {Reply::kAnswer}, true, 1, answer},
      {"dropped once, then answered", {Reply::kDrop, Reply::kAnswer}, true, 2, answer},
      {"dropped twice, then answered",
       {Reply::kDrop, Reply::kDrop, Reply::kAnswer},
       true,
       3,
       answer},
      {"dropped three times: no fourth attempt", {Reply::kDrop}, false, 3, ""},
      // What a cut attempt received is dropped: the answer is the last
      // attempt's alone, so it parses.
      {"cut short, then answered", {Reply::kPartial, Reply::kAnswer}, true, 2, answer},
      {"cut short twice, then answered",
       {Reply::kPartial, Reply::kPartial, Reply::kAnswer},
       true,
       3,
       answer},
      {"cut short three times", {Reply::kPartial}, false, 3, answer},
  };
  for (const auto& c : kCases) {
    ScriptedServer server(c.script, answer);
    std::string response = "stale";  // replaced, never appended to
    std::string error;
    g_lines.clear();
    EXPECT_EQ(PostJson(server.Url(), body, response, error, &CollectLine), c.ok) << c.what;
    EXPECT_EQ(server.Connections(), c.connections) << c.what;
    EXPECT_EQ(response, c.response) << c.what;
    for (const std::string& received : server.Bodies()) EXPECT_EQ(received, body) << c.what;
    if (c.ok) {
      EXPECT_TRUE(g_lines.empty()) << c.what;
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(g_lines, std::vector<std::string>{"error curl post: " + error + "\n"}) << c.what;
    }
  }
}

TEST(PostJsonTest, RefusedConnectionTriesThreeTimesQuickly) {
  // Bind a port and close it again: nobody listens there afterwards.
  uint16_t port = 0;
  {
    ScriptedServer probe({Reply::kDrop}, "");
    port = static_cast<uint16_t>(std::stoi(probe.Url().substr(17)));
  }
  std::string response;
  std::string error;
  g_lines.clear();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PostJson("http://127.0.0.1:" + std::to_string(port) + "/api/user/info", "{}",
                        response, error, &CollectLine));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(g_lines.size(), 1u);
  EXPECT_TRUE(response.empty());
}

TEST(PostJsonTest, CancelEndsTheAttempts) {
  ScriptedServer server({Reply::kDrop}, "");
  const std::atomic<bool> cancel{true};
  std::string response;
  std::string error;
  g_lines.clear();
  EXPECT_FALSE(PostJson(server.Url(), "{}", response, error, &CollectLine, &cancel));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(g_lines.size(), 1u);
}

}  // namespace
}  // namespace webclient_test
