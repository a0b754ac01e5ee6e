#include "connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

Connection::Connection(int fd, std::string peer, const StopSignal& stop)
    : fd_(fd), peer_(std::move(peer)), stop_(stop) {}

Connection::~Connection() { Close(); }

void Connection::Close() {
  if (fd_ < 0) return;
  shutdown(fd_, SHUT_RDWR);
  close(fd_);
  fd_ = -1;
}

Connection::Io Connection::Wait(short events, Clock::time_point deadline) {
  for (;;) {
    if (fd_ < 0) return Io::kFailed;
    if (stop_.IsRaised()) return Io::kStopped;
    const auto now = Clock::now();
    if (now >= deadline) return Io::kTimeout;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd entries[2] = {{fd_, events, 0}, {stop_.Descriptor(), POLLIN, 0}};
    const int ready = poll(entries, 2, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready < 0 && errno != EINTR) return Io::kFailed;
    if (entries[1].revents != 0) return Io::kStopped;
    if (entries[0].revents != 0) return Io::kOk;
  }
}

Connection::Io Connection::Read(std::string& into, Clock::time_point deadline) {
  for (;;) {
    const Io waited = Wait(POLLIN, deadline);
    if (waited != Io::kOk) return waited;
    char buffer[8192];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      return Io::kOk;
    }
    if (got == 0) return Io::kPeerClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    return errno == ECONNRESET ? Io::kPeerClosed : Io::kFailed;
  }
}

Connection::Io Connection::WriteAll(const char* data, size_t size) {
  while (size > 0) {
    if (stop_.IsRaised()) return Io::kStopped;
    if (fd_ < 0) return Io::kFailed;
    const ssize_t sent = send(fd_, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      const Io waited = Wait(POLLOUT, Clock::now() + kStuckLimit);
      if (waited != Io::kOk) return waited;
      continue;
    }
    return (errno == EPIPE || errno == ECONNRESET) ? Io::kPeerClosed : Io::kFailed;
  }
  return Io::kOk;
}

Connection::Io Connection::HoldUntilPeerLeaves() {
  for (;;) {
    const Io waited = Wait(POLLIN, Clock::now() + std::chrono::hours(1));
    if (waited == Io::kTimeout) continue;
    if (waited != Io::kOk) return waited;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got == 0) return Io::kPeerClosed;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return Io::kPeerClosed;
    }
  }
}
