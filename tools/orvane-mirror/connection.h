// One accepted TCP connection, plain or (after AcceptTls) TLS. The socket is
// non-blocking and every wait also watches the server's stop signal, so no
// connection thread outlives a stop.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "stop_signal.h"
#include "tls_context.h"

class Connection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Io { kOk, kPeerClosed, kTimeout, kStopped, kFailed };
  enum class Handshake { kOk, kNothing, kFailed, kTimeout, kStopped };

  // Takes ownership of `fd`.
  Connection(int fd, std::string peer, const StopSignal& stop);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& Peer() const { return peer_; }
  const StopSignal& Stop() const { return stop_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Runs the server side of a TLS handshake, waiting until `deadline`; on
  // kOk every later read and write goes through the session. kNothing: the
  // peer left without sending a byte. On failure `reason` holds OpenSSL's
  // words (an alert from a client that refused the certificate, say).
  Handshake AcceptTls(const TlsContext& tls, Clock::time_point deadline, std::string& reason);

  // Appends what the peer has sent to `into`, waiting until `deadline` for
  // at least one byte.
  Io Read(std::string& into, Clock::time_point deadline);
  // Sends every byte. A peer that takes nothing for kStuckLimit is given up.
  Io WriteAll(const char* data, size_t size);
  // Keeps the connection open, dropping whatever the peer sends, until the
  // peer closes it (kPeerClosed) or the server stops (kStopped).
  Io HoldUntilPeerLeaves();
  // Closes the socket now (a TLS session says close_notify first, without
  // waiting for the answer); later reads and writes fail.
  void Close();

  static constexpr std::chrono::seconds kStuckLimit{60};

 private:
  // Waits for `events` on the socket; kOk when they arrived.
  Io Wait(short events, Clock::time_point deadline);
  // After a TLS call that moved no bytes: waits for what the session needs
  // (kOk to try again) or answers how the connection ended.
  Io WaitForTls(int result, Clock::time_point deadline);
  Io TlsRead(std::string& into, Clock::time_point deadline);
  Io TlsWriteAll(const char* data, size_t size);

  int fd_;
  std::string peer_;
  const StopSignal& stop_;
  SslPtr tls_;              // null on a plain connection
  bool tlsBroken_ = false;  // a fatal TLS error: no close_notify may follow
};
