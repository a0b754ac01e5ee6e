// PostJson's attempts against a bare loopback socket that drops or answers
// each connection as a test script says: three transfers at most, the first
// complete one ends them, and every attempt appends to the same answer.
#include "stats/json_post.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webclient_test {
namespace {

using namespace std::chrono_literals;

// What the server does with one connection.
enum class Reply {
  kDrop,     // read the request, close without a word
  kAnswer,   // answer 200 with a body
  kPartial,  // announce a longer body than it sends, then close
};

// Accepts connections on 127.0.0.1 on a thread of its own and replies to
// the n-th with script[n] (the last entry for every later one).
class ScriptedServer {
 public:
  ScriptedServer(std::vector<Reply> script, std::string body)
      : script_(std::move(script)), body_(std::move(body)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/user/info"; }
  int Connections() const { return connections_; }
  // The request bodies received, in order.
  std::vector<std::string> Bodies() const {
    std::lock_guard<std::mutex> hold(lock_);
    return bodies_;
  }

 private:
  void Serve() {
    while (!stop_) {
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      const int index = connections_++;
      const Reply reply = script_[std::min<size_t>(index, script_.size() - 1)];
      ReadRequest(connection);
      if (reply == Reply::kAnswer) {
        Send(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                             body_);
      } else if (reply == Reply::kPartial) {
        Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size() + 10) +
                             "\r\nConnection: close\r\n\r\n" + body_);
      }
      close(connection);
    }
  }

  // Reads the head and a Content-Length body.
  void ReadRequest(int connection) {
    std::string data;
    char buffer[4096];
    size_t bodyStart = std::string::npos;
    size_t bodyLength = 0;
    for (;;) {
      if (bodyStart != std::string::npos && data.size() >= bodyStart + bodyLength) break;
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      data.append(buffer, static_cast<size_t>(got));
      if (bodyStart == std::string::npos) {
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        bodyStart = end + 4;
        const size_t field = data.find("Content-Length: ");
        if (field != std::string::npos && field < end) {
          bodyLength = std::stoul(data.substr(field + 16));
        }
      }
    }
    std::lock_guard<std::mutex> hold(lock_);
    bodies_.push_back(data.substr(bodyStart, bodyLength));
  }

  static void Send(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t done = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (done <= 0) return;
      sent += static_cast<size_t>(done);
    }
  }

  const std::vector<Reply> script_;
  const std::string body_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex lock_;
  std::vector<std::string> bodies_;
};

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
      // Every attempt appends what it received to the same answer.
      {"cut short, then answered", {Reply::kPartial, Reply::kAnswer}, true, 2, answer + answer},
  };
  for (const auto& c : kCases) {
    ScriptedServer server(c.script, answer);
    std::string response;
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
