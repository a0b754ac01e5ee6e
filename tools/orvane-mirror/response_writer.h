// Writes one answer on a connection and keeps what the request log needs:
// the status, the body bytes sent and how the answer ended. Bodies are paced
// by the per-response throttle and the mirror-wide bandwidth.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection.h"
#include "rate_pacer.h"

enum class AnswerEnd { kOk, kCut, kStalled, kSilent, kGone, kStopped };

const char* AnswerEndName(AnswerEnd end);
const char* ReasonPhrase(int status);

class ResponseWriter {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // `throttle`: bytes per second for this answer's body, 0 = unlimited.
  // `bandwidth`: the mirror-wide pacer, or null.
  ResponseWriter(Connection& connection, uint64_t throttle, RatePacer* bandwidth);

  // Sends the status line and `headers`, adding "Server" and "Connection: close".
  bool SendHead(int status, const Headers& headers);
  // Sends body bytes, paced.
  bool SendBody(const char* data, size_t size);
  // A complete short answer with Content-Type and Content-Length; the body
  // is left out when `headOnly` (an answer to HEAD).
  bool SendText(int status, const std::string& contentType, const std::string& body, bool headOnly,
                const Headers& extra = {});

  // Stops answering and holds the connection until the client leaves.
  void Stall();
  // Holds the connection without having answered at all.
  void Silence();
  // Closes the connection in the middle of the answer.
  void Cut();
  // Records that the server stopped before the answer was given.
  void NoteStopped() { end_ = AnswerEnd::kStopped; }

  // The largest piece SendBody hands to the socket at once.
  size_t PieceSize() const { return pieceSize_; }
  int Status() const { return status_; }
  uint64_t BodyBytes() const { return bodyBytes_; }
  AnswerEnd End() const { return end_; }

 private:
  bool Sent(Connection::Io io);
  void Hold(AnswerEnd end);

  Connection& connection_;
  std::unique_ptr<RatePacer> throttle_;
  RatePacer* bandwidth_;
  size_t pieceSize_;
  int status_ = 0;
  uint64_t bodyBytes_ = 0;
  AnswerEnd end_ = AnswerEnd::kOk;
};
