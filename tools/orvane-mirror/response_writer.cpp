/*
 * Turns an answer into bytes on a connection and keeps what the request log reads back: the
 * status, the count of body bytes written and how the answer ended. A caller sends the head first
 * and then the body bytes. Body bytes go out in pieces no larger than the piece size, and each
 * piece waits for both the per-answer throttle and the shared bandwidth pacer. SendText does both
 * steps for a short body. Stall, Silence and Cut end an answer in other ways, and every failed
 * write or raised stop is recorded in the end state.
 */
#include "response_writer.h"

#include <algorithm>

namespace {

constexpr size_t kLargestPiece = 64 * 1024;

// Paced sends go out in pieces of about a twentieth of a second's worth, so
// the rate holds over short transfers too.
size_t PieceFor(uint64_t rate) {
  // With no rate, the only bound on a piece is the 64 KiB cap.
  if (rate == 0) return kLargestPiece;
  // A rate of 100000 bytes per second gives 5000-byte pieces. Rates under 20 would round to 0, so
  // they are raised to 1 byte, and rates above 1310720 bytes per second are capped at 64 KiB.
  return static_cast<size_t>(std::clamp<uint64_t>(rate / 20, 1, kLargestPiece));
}

}  // namespace

const char* AnswerEndName(AnswerEnd end) {
  switch (end) {
    case AnswerEnd::kOk:
      return "ok";
    case AnswerEnd::kCut:
      return "cut";
    case AnswerEnd::kStalled:
      return "stalled";
    case AnswerEnd::kSilent:
      return "silent";
    case AnswerEnd::kGone:
      return "gone";
    case AnswerEnd::kStopped:
      return "stopped";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 413:
      return "Content Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
  }
  // A status that is not listed gets a phrase by class alone: 500 and above is "Server Error", and
  // anything lower is "Client Error".
  return status >= 500 ? "Server Error" : "Client Error";
}

// The throttle pacer is made and owned here, and only for a nonzero rate; the bandwidth pacer is
// only pointed to. The piece size is the smaller of the two pacers' pieces, so a 100000 B/s
// throttle with no bandwidth pacer gives min(5000, 65536) = 5000.
ResponseWriter::ResponseWriter(Connection& connection, uint64_t throttle, RatePacer* bandwidth)
    : connection_(connection),
      throttle_(throttle > 0 ? std::make_unique<RatePacer>(throttle) : nullptr),
      bandwidth_(bandwidth),
      pieceSize_(std::min(PieceFor(throttle), PieceFor(bandwidth ? bandwidth->Rate() : 0))) {}

bool ResponseWriter::Sent(Connection::Io io) {
  if (io == Connection::Io::kOk) return true;
  // A stop becomes kStopped, and any other failed write is taken to mean the client has gone.
  end_ = io == Connection::Io::kStopped ? AnswerEnd::kStopped : AnswerEnd::kGone;
  return false;
}

bool ResponseWriter::SendHead(int status, const Headers& headers) {
  // Stored before writing, so the log shows the intended status even when the head cannot be sent.
  status_ = status;
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
  head += "Server: orvane-mirror\r\n";
  for (const auto& header : headers) head += header.first + ": " + header.second + "\r\n";
  // The empty line that ends the head is sent along with this header.
  head += "Connection: close\r\n\r\n";
  return Sent(connection_.WriteAll(head.data(), head.size()));
}

bool ResponseWriter::SendBody(const char* data, size_t size) {
  while (size > 0) {
    const size_t piece = std::min(size, pieceSize_);
    auto when = RatePacer::Clock::now();
    // Both pacers book the piece before the wait, and the send waits for whichever of them allows
    // it latest.
    if (throttle_) when = std::max(when, throttle_->Reserve(piece));
    if (bandwidth_ != nullptr) when = std::max(when, bandwidth_->Reserve(piece));
    // The wait runs through the connection's stop signal, so a stop ends a paced send at once.
    if (!connection_.Stop().SleepUntil(when)) {
      end_ = AnswerEnd::kStopped;
      return false;
    }
    if (!Sent(connection_.WriteAll(data, piece))) return false;
    // Counted only after the whole piece was written, so a failed piece adds nothing.
    bodyBytes_ += piece;
    data += piece;
    size -= piece;
  }
  return true;
}

bool ResponseWriter::SendText(int status, const std::string& contentType, const std::string& body,
                              bool headOnly, const Headers& extra) {
  // Content-Length is the body's size even for HEAD, so the head matches what a GET would send.
  Headers headers = {{"Content-Type", contentType},
                     {"Content-Length", std::to_string(body.size())}};
  headers.insert(headers.end(), extra.begin(), extra.end());
  if (!SendHead(status, headers)) return false;
  return headOnly || SendBody(body.data(), body.size());
}

void ResponseWriter::Hold(AnswerEnd end) {
  end_ = end;
  // The end is set before the hold, and only a failing hold turns it into kGone.
  if (connection_.HoldUntilPeerLeaves() == Connection::Io::kFailed) end_ = AnswerEnd::kGone;
}

void ResponseWriter::Stall() { Hold(AnswerEnd::kStalled); }

void ResponseWriter::Silence() { Hold(AnswerEnd::kSilent); }

void ResponseWriter::Cut() {
  connection_.Close();
  end_ = AnswerEnd::kCut;
}
