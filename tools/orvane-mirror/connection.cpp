/*
 * Carries reads and writes on one non-blocking accepted socket, either straight through recv and
 * send or, once AcceptTls succeeds, through an OpenSSL session. Every blocking point goes through
 * Wait, which polls the socket together with the stop signal's descriptor, so a raised stop ends
 * any read, write or hold. WaitForTls turns OpenSSL's want-read and want-write answers into such
 * waits. It also marks the session broken on fatal errors, and Close then skips close_notify.
 */
#include "connection.h"

#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

Connection::Connection(int fd, std::string peer, const StopSignal& stop)
    : fd_(fd), peer_(std::move(peer)), stop_(stop) {}

Connection::~Connection() { Close(); }

void Connection::Close() {
  if (fd_ < 0) return;
  // A single SSL_shutdown sends close_notify without waiting for the peer's reply. Clearing the
  // error queue before and after keeps its errors out of later TakeTlsErrors calls.
  if (tls_ && !tlsBroken_) {
    ERR_clear_error();
    SSL_shutdown(tls_.get());
    ERR_clear_error();
  }
  tls_.reset();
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
    // Rounding up keeps a deadline 0.4 ms away from becoming a 0 ms poll that spins. Each poll is
    // capped at 60 s, and the loop rechecks stop and deadline after every poll, including an
    // interrupted one.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd entries[2] = {{fd_, events, 0}, {stop_.Descriptor(), POLLIN, 0}};
    const int ready = poll(entries, 2, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready < 0 && errno != EINTR) return Io::kFailed;
    // The stop descriptor is checked before the socket, so a stop wins even when data is ready.
    if (entries[1].revents != 0) return Io::kStopped;
    if (entries[0].revents != 0) return Io::kOk;
  }
}

Connection::Handshake Connection::AcceptTls(const TlsContext& tls, Clock::time_point deadline,
                                            std::string& reason) {
  if (fd_ < 0) return Handshake::kFailed;
  tls_ = tls.NewSession(fd_);
  if (!tls_) {
    reason = "no TLS session: " + TakeTlsErrors();
    return Handshake::kFailed;
  }
  for (;;) {
    ERR_clear_error();
    const int result = SSL_accept(tls_.get());
    if (result == 1) return Handshake::kOk;
    const int error = SSL_get_error(tls_.get(), result);
    Io waited = Io::kFailed;
    if (error == SSL_ERROR_WANT_READ) {
      waited = Wait(POLLIN, deadline);
    } else if (error == SSL_ERROR_WANT_WRITE) {
      waited = Wait(POLLOUT, deadline);
    }
    if (waited == Io::kOk) continue;
    // If not a single byte was read from the peer, the connection closed or idled without starting
    // a handshake. That case is reported as kNothing rather than as a failure.
    const bool silent = BIO_number_read(SSL_get_rbio(tls_.get())) == 0;
    reason = TakeTlsErrors();
    // The session is not used again: no close_notify after a failed handshake.
    tls_.reset();
    if (waited == Io::kTimeout) return silent ? Handshake::kNothing : Handshake::kTimeout;
    if (waited == Io::kStopped) return Handshake::kStopped;
    if (silent) return Handshake::kNothing;
    if (reason.empty()) reason = "the client left during the handshake";
    return Handshake::kFailed;
  }
}

Connection::Io Connection::WaitForTls(int result, Clock::time_point deadline) {
  switch (SSL_get_error(tls_.get(), result)) {
    case SSL_ERROR_WANT_READ:
      return Wait(POLLIN, deadline);
    case SSL_ERROR_WANT_WRITE:
      return Wait(POLLOUT, deadline);
    case SSL_ERROR_ZERO_RETURN:
      return Io::kPeerClosed;
    case SSL_ERROR_SYSCALL:
      // The socket failed under the session (reset, broken pipe).
      tlsBroken_ = true;
      return Io::kPeerClosed;
    default:
      tlsBroken_ = true;
      return Io::kFailed;
  }
}

Connection::Io Connection::TlsRead(std::string& into, Clock::time_point deadline) {
  for (;;) {
    if (stop_.IsRaised()) return Io::kStopped;
    // Decrypted bytes may wait in the session while the socket is quiet, so
    // the session is asked first and the socket waited on only when it says.
    ERR_clear_error();
    char buffer[8192];
    const int got = SSL_read(tls_.get(), buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      return Io::kOk;
    }
    const Io waited = WaitForTls(got, deadline);
    if (waited != Io::kOk) return waited;
  }
}

Connection::Io Connection::TlsWriteAll(const char* data, size_t size) {
  while (size > 0) {
    if (stop_.IsRaised()) return Io::kStopped;
    // A write that has to wait is repeated with the same bytes, as TLS wants.
    ERR_clear_error();
    // SSL_write takes an int length, so a large buffer goes out in pieces of at most INT_MAX
    // bytes.
    const int sent = SSL_write(tls_.get(), data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (sent > 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    // Each wait gets a fresh kStuckLimit counted from now, so the limit bounds a stretch with no
    // progress, not the whole write.
    const Io waited = WaitForTls(sent, Clock::now() + kStuckLimit);
    if (waited != Io::kOk) return waited;
  }
  return Io::kOk;
}

Connection::Io Connection::Read(std::string& into, Clock::time_point deadline) {
  if (fd_ < 0) return Io::kFailed;
  if (tls_) return TlsRead(into, deadline);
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
    // Poll can report readiness that recv then finds empty; such answers and interruptions go
    // round the loop again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    return errno == ECONNRESET ? Io::kPeerClosed : Io::kFailed;
  }
}

Connection::Io Connection::WriteAll(const char* data, size_t size) {
  if (fd_ >= 0 && tls_) return TlsWriteAll(data, size);
  while (size > 0) {
    if (stop_.IsRaised()) return Io::kStopped;
    if (fd_ < 0) return Io::kFailed;
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process.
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
  if (fd_ >= 0 && tls_) {
    std::string dropped;
    for (;;) {
      dropped.clear();
      // The hour's deadline only bounds one wait: time-outs and data both loop, and a TLS failure
      // counts as the peer leaving.
      const Io read = TlsRead(dropped, Clock::now() + std::chrono::hours(1));
      if (read == Io::kTimeout || read == Io::kOk) continue;
      return read == Io::kFailed ? Io::kPeerClosed : read;
    }
  }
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
