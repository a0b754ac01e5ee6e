// Reading one HTTP/1.x request from a connection: request line, headers and
// a body of Content-Length bytes (for handlers that take POSTs).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "connection.h"

struct HttpRequest {
  std::string method;
  std::string target;   // as sent
  std::string path;     // target without scheme, host and query, percent-decoded
  std::string query;    // after '?', as sent
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (compared without case), or null.
  const std::string* Header(const std::string& name) const;
};

enum class ReadOutcome {
  kOk,
  kNothing,      // the peer closed without sending a byte
  kNotHttp,      // the first byte cannot start a request line (a TLS handshake, say)
  kMalformed,    // request line or headers broken
  kTooLarge,     // head or body above the limits
  kUnsupported,  // a body in a transfer coding
  kTimeout,
  kStopped,
  kGone,  // the peer closed mid-request
};

constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kMaxRequestBody = 64 * 1024 * 1024;

// Reads one request, waiting until `deadline` at most. A request that asks
// "Expect: 100-continue" is told to go on before its body is read.
ReadOutcome ReadRequest(Connection& connection, Connection::Clock::time_point deadline,
                        HttpRequest& request);

// Parses a request head: the request line and the header lines, without the
// blank line that ends it. Lines may end in CR LF or LF.
bool ParseRequestHead(const std::string& head, HttpRequest& request);

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);

// Compares two header names without case.
bool SameHeaderName(const std::string& a, const std::string& b);
