/*
 * Accepts IPv4 connections and serves each on a thread of its own, which optionally completes a
 * TLS handshake, reads one request, hands it to the first handler that accepts it (or answers 404)
 * and writes one log line. Only the Run thread touches the worker list and the connection counter.
 * The stop signal is shared by every thread, so a Stop wakes the accept loop and the waiting
 * connections. Handlers are added and Listen is called before Run.
 */
#include "mirror_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "connection.h"
#include "http_request.h"

namespace {

int64_t Milliseconds(MirrorServer::Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

std::string PeerText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

// No pacer is made for a bandwidth of 0, because a RatePacer must not get a rate of 0; Serve then
// passes null to each ResponseWriter.
MirrorServer::MirrorServer(ServerSettings settings, RequestLog& log)
    : settings_(std::move(settings)),
      log_(log),
      bandwidth_(settings_.bandwidth > 0 ? std::make_unique<RatePacer>(settings_.bandwidth)
                                         : nullptr) {}

MirrorServer::~MirrorServer() {
  // The stop is raised before the workers are joined so that connections waiting on it end rather
  // than run to their deadlines.
  Stop();
  ReapWorkers(true);
  if (listenFd_ >= 0) close(listenFd_);
}

void MirrorServer::AddHandler(std::unique_ptr<IRequestHandler> handler) {
  handlers_.push_back(std::move(handler));
}

bool MirrorServer::Listen(std::string& error) {
  if (!stop_.IsValid()) {
    error = "cannot create the stop signal";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(settings_.port);
  if (inet_pton(AF_INET, settings_.bind.c_str(), &address.sin_addr) != 1) {
    error = "bad address " + settings_.bind;
    return false;
  }
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (listenFd_ < 0 || setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 256) != 0) {
    error = "cannot listen on " + settings_.bind + ":" + std::to_string(settings_.port) + ": " +
            std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof address;
  // With port 0 the kernel picks a free port, and reading the bound address back is how Port()
  // learns it.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  return true;
}

void MirrorServer::ReapWorkers(bool all) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    // With all false, only threads whose done flag is set are joined, so the join returns at once;
    // with all true, each join waits for its thread.
    if (all || it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void MirrorServer::Run() {
  while (!stop_.IsRaised()) {
    pollfd entries[2] = {{listenFd_, POLLIN, 0}, {stop_.Descriptor(), POLLIN, 0}};
    const int ready = poll(entries, 2, 1000);
    ReapWorkers(false);
    // A poll timeout (1 s, which still lets finished workers be reaped), a poll error or a raised
    // stop skips the accept.
    if (ready <= 0 || entries[1].revents != 0 || entries[0].revents == 0) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors or a connection that died in the queue: try again shortly.
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
        // Other errors, such as running out of descriptors, pause up to 50 ms so the loop does not
        // spin.
        stop_.SleepUntil(Clock::now() + std::chrono::milliseconds(50));
      }
      continue;
    }
    // Connections over the limit are closed before a number is drawn, so numbers, and dropTls with
    // them, count only the connections that are served.
    if (workers_.size() >= kMaxConnections) {
      close(fd);
      continue;
    }
    const Clock::time_point accepted = Clock::now();
    const uint64_t number = ++accepted_;
    // The thread and its Worker entry share the flag, which is set only after Serve returns;
    // ReapWorkers(false) relies on that.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      std::thread thread([this, fd, text = PeerText(peer), number, accepted, done] {
        Serve(fd, text, number, accepted);
        done->store(true);
      });
      workers_.push_back({std::move(thread), done});
    } catch (const std::system_error&) {
      // The number is already drawn, so a connection that gets no thread leaves a gap in the
      // logged numbers.
      close(fd);
    }
  }
  ReapWorkers(true);
}

void MirrorServer::Serve(int fd, const std::string& peer, uint64_t number,
                         Clock::time_point accepted) {
  Connection connection(fd, peer, stop_);
  LogEntry entry;
  entry.peer = peer;
  entry.connection = number;
  entry.atMs = Milliseconds(accepted - started_);

  // Numbers start at 1, so dropTls 2 drops connections 1 and 2 without starting a handshake.
  if (settings_.tls != nullptr && number <= settings_.dropTls) {
    // A TLS session that fails at once, as a client's broken handshake
    // leaves it: the connection ends before the server's first byte.
    entry.end = "tls-dropped";
    log_.Write(entry);
    return;
  }
  if (settings_.tls != nullptr) {
    // The handshake shares the request deadline, so time spent in it is taken from the time left
    // for reading the request.
    switch (connection.AcceptTls(*settings_.tls, accepted + kRequestTimeout, entry.detail)) {
      case Connection::Handshake::kOk:
        break;
      case Connection::Handshake::kNothing:
        return;  // a bare connect: nothing to log
      case Connection::Handshake::kFailed:
        entry.end = "tls-failed";
        break;
      case Connection::Handshake::kTimeout:
        entry.end = "timeout";
        break;
      case Connection::Handshake::kStopped:
        entry.end = "stopped";
        break;
    }
    // Only kOk leaves end empty; every other handshake outcome is logged here with its duration,
    // and no request is read.
    if (!entry.end.empty()) {
      entry.tookMs = Milliseconds(Clock::now() - accepted);
      log_.Write(entry);
      return;
    }
  }

  HttpRequest request;
  const ReadOutcome outcome = ReadRequest(connection, accepted + kRequestTimeout, request);
  if (outcome == ReadOutcome::kNothing) return;  // a bare connect: nothing to log

  entry.method = request.method;
  entry.path = request.query.empty() ? request.path : request.path + "?" + request.query;
  if (const std::string* range = request.Header("Range")) entry.range = *range;

  // The writer is made after the request is read and gets the per-body throttle together with the
  // pacer shared by all connections.
  ResponseWriter response(connection, settings_.throttle, bandwidth_.get());
  switch (outcome) {
    case ReadOutcome::kOk:
      Answer(request, response);
      entry.end = AnswerEndName(response.End());
      break;
    case ReadOutcome::kNotHttp:
      entry.end = "not-http";
      break;
    case ReadOutcome::kMalformed:
      response.SendText(400, "text/plain", "400 Bad Request\n", false);
      entry.end = "bad";
      break;
    case ReadOutcome::kTooLarge:
      response.SendText(413, "text/plain", "413 Content Too Large\n", false);
      entry.end = "bad";
      break;
    case ReadOutcome::kUnsupported:
      response.SendText(501, "text/plain", "501 Not Implemented\n", false);
      entry.end = "bad";
      break;
    case ReadOutcome::kTimeout:
      entry.end = "timeout";
      break;
    case ReadOutcome::kStopped:
      entry.end = "stopped";
      break;
    case ReadOutcome::kNothing:
    case ReadOutcome::kGone:
      entry.end = "gone";
      break;
  }
  entry.status = response.Status();
  entry.bytes = response.BodyBytes();
  entry.tookMs = Milliseconds(Clock::now() - accepted);
  log_.Write(entry);
}

void MirrorServer::Answer(const HttpRequest& request, ResponseWriter& response) {
  // The delay comes before routing and applies to every request, 404s included; if the stop is
  // raised during it, the answer is recorded as stopped.
  if (settings_.delayMs > 0 &&
      !stop_.SleepUntil(Clock::now() + std::chrono::milliseconds(settings_.delayMs))) {
    response.NoteStopped();
    return;
  }
  if (settings_.neverAnswer) {
    response.Silence();
    return;
  }
  // The first handler whose Accepts is true takes the request whatever its method, and later
  // handlers for the same path are never asked.
  for (const auto& handler : handlers_) {
    if (handler->Accepts(request)) {
      handler->Handle(request, response);
      return;
    }
  }
  response.SendText(404, "text/plain", "404 Not Found\n", request.method == "HEAD");
}
