// The listening side: accepts connections on one loopback address and port,
// serves each on a thread of its own (one request per connection, over TLS
// when the settings carry a context), routes requests to the handlers and
// logs every exchange.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rate_pacer.h"
#include "request_handler.h"
#include "request_log.h"
#include "stop_signal.h"
#include "tls_context.h"

struct ServerSettings {
  std::string bind = "127.0.0.1";
  uint16_t port = 0;       // 0 = any free port
  uint64_t delayMs = 0;    // before every answer
  uint64_t throttle = 0;   // bytes per second per answer body, 0 = unlimited
  uint64_t bandwidth = 0;  // bytes per second for all answers together, 0 = unlimited
  bool neverAnswer = false;
  const TlsContext* tls = nullptr;  // non-null: every connection is TLS (HTTPS)
  uint64_t dropTls = 0;             // the first N connections closed before the handshake
};

class MirrorServer {
 public:
  using Clock = std::chrono::steady_clock;

  MirrorServer(ServerSettings settings, RequestLog& log);
  ~MirrorServer();
  MirrorServer(const MirrorServer&) = delete;
  MirrorServer& operator=(const MirrorServer&) = delete;

  // Handlers are asked in the order they were added. Add them before Run.
  void AddHandler(std::unique_ptr<IRequestHandler> handler);
  // Binds and listens; false with a reason when the address cannot be used.
  bool Listen(std::string& error);
  // The port listened on (the chosen one when 0 was asked for).
  uint16_t Port() const { return port_; }
  // Serves until Stop; returns once every connection thread has ended.
  void Run();
  // Ends Run and every connection at once; callable from any thread.
  void Stop() { stop_.Raise(); }

  // A request must arrive complete (TLS handshake included) within this time
  // after its connection was accepted.
  static constexpr std::chrono::seconds kRequestTimeout{30};
  // Connections served at once; further ones are closed unanswered.
  static constexpr size_t kMaxConnections = 512;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void Serve(int fd, const std::string& peer, uint64_t number, Clock::time_point accepted);
  void Answer(const HttpRequest& request, ResponseWriter& response);
  void ReapWorkers(bool all);

  const ServerSettings settings_;
  RequestLog& log_;
  std::vector<std::unique_ptr<IRequestHandler>> handlers_;
  std::unique_ptr<RatePacer> bandwidth_;
  StopSignal stop_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  const Clock::time_point started_ = Clock::now();
  std::list<Worker> workers_;  // touched by the Run thread only
  uint64_t accepted_ = 0;      // connections so far; touched by the Run thread only
};
