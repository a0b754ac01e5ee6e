// One accepted TCP connection. The socket is non-blocking and every wait also
// watches the server's stop signal, so no connection thread outlives a stop.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "stop_signal.h"

class Connection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Io { kOk, kPeerClosed, kTimeout, kStopped, kFailed };

  // Takes ownership of `fd`.
  Connection(int fd, std::string peer, const StopSignal& stop);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& Peer() const { return peer_; }
  const StopSignal& Stop() const { return stop_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Appends what the peer has sent to `into`, waiting until `deadline` for
  // at least one byte.
  Io Read(std::string& into, Clock::time_point deadline);
  // Sends every byte. A peer that takes nothing for kStuckLimit is given up.
  Io WriteAll(const char* data, size_t size);
  // Keeps the connection open, dropping whatever the peer sends, until the
  // peer closes it (kPeerClosed) or the server stops (kStopped).
  Io HoldUntilPeerLeaves();
  // Closes the socket now; later reads and writes fail.
  void Close();

  static constexpr std::chrono::seconds kStuckLimit{60};

 private:
  // Waits for `events` on the socket; kOk when they arrived.
  Io Wait(short events, Clock::time_point deadline);

  int fd_;
  std::string peer_;
  const StopSignal& stop_;
};
