// Shared pieces of the mirror tests: a served file of known bytes, a fixture
// that starts mirrors on it, and a raw TCP client for exchanges libcurl
// would tidy up (bytes after a HEAD answer, non-HTTP openings).
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net/mirror/http_fetch.h"
#include "net/mirror/mirror_process.h"

namespace mirror_test {

// Bytes that differ from their neighbours, so any shift or swap shows.
inline std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A file of 300000 pattern bytes (more than four of the server's 64 KiB
// send pieces) served as /download/sample.bin.
class MirrorTest : public testing::Test {
 protected:
  static constexpr size_t kSize = 300000;
  static constexpr const char* kFilePath = "/download/sample.bin";

  MirrorTest() : bytes_(PatternBytes(kSize, 7)), file_(scratch_.WriteFile("sample.bin", bytes_)) {}

  // Starts a mirror of the file with further `args`.
  std::unique_ptr<MirrorProcess> Start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--file", file_});
    return std::make_unique<MirrorProcess>(args);
  }

  ScratchFolder scratch_;
  const std::string bytes_;
  const std::string file_;
};

// A plain TCP connection to a loopback port; every wait is bounded.
class RawClient {
 public:
  RawClient(const std::string& address, uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool IsConnected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
  }
  // Reads until `until` has been received (empty: until the server closes)
  // or `timeout` passes. `closed` tells whether the server closed.
  std::string Receive(const std::string& until, std::chrono::milliseconds timeout, bool& closed) {
    closed = false;
    std::string received;
    const auto deadline = Clock::now() + timeout;
    while (fd_ >= 0 && (until.empty() || received.find(until) == std::string::npos)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd entry{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        closed = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
    return received;
  }

 private:
  int fd_ = -1;
};

}  // namespace mirror_test
