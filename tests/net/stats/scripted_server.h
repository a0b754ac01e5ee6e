// A bare loopback HTTP server for the web clients' tests: it accepts
// connections on 127.0.0.1 on a thread of its own and drops or answers each
// as a test script says.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webclient_test {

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
  ScriptedServer(std::vector<Reply> script, std::string body, std::string path = "/api/user/info")
      : script_(std::move(script)), body_(std::move(body)), path_(std::move(path)) {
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

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }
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
  const std::string path_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex lock_;
  std::vector<std::string> bodies_;
};

}  // namespace webclient_test
