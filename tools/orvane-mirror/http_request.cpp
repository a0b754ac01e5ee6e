/*
 * Reads one HTTP/1.x request from a Connection and splits it into an HttpRequest. ReadRequest
 * reads until HeadEnd finds the blank line that ends the head. It closes early on a first byte
 * that is not an upper-case letter or a head over kMaxRequestHead. ParseRequestHead then checks
 * the request line, reduces the target to a decoded path and a raw query, and keeps the headers in
 * arrival order. A body is taken only by Content-Length: bytes already read past the head are
 * kept, and Fill reads the rest.
 */
#include "http_request.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Strips spaces and tabs, and only those, from both ends; an all-blank input gives an empty
// string.
std::string Trim(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// Gives 0-15 for a hex digit of either case, or -1, which callers test to leave a '%' undecoded.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A token is non-empty and holds no control character, space, DEL, non-ASCII byte or separator, so
// "Host " (trailing space) fails.
bool IsToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c <= ' ' || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
  }
  return true;
}

// Finds the end of the head: the index just past the blank line, or npos.
size_t HeadEnd(const std::string& data, size_t& headLength) {
  // When both ends occur, the earlier one wins: in "A\n\nB\r\n\r\n" the LF pair at index 1 gives
  // headLength 1 and a return of 3.
  const size_t crlf = data.find("\r\n\r\n");
  const size_t lf = data.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    headLength = crlf;
    return crlf + 4;
  }
  if (lf != std::string::npos) {
    headLength = lf;
    return lf + 2;
  }
  return std::string::npos;
}

// Reads until `buffer` holds at least `size` bytes.
ReadOutcome Fill(Connection& connection, Connection::Clock::time_point deadline,
                 std::string& buffer, size_t size) {
  // Each kOk read adds data, and the loop repeats until the size is reached; peer close and
  // failure both map to kGone.
  while (buffer.size() < size) {
    switch (connection.Read(buffer, deadline)) {
      case Connection::Io::kOk:
        break;
      case Connection::Io::kTimeout:
        return ReadOutcome::kTimeout;
      case Connection::Io::kStopped:
        return ReadOutcome::kStopped;
      case Connection::Io::kPeerClosed:
      case Connection::Io::kFailed:
        return ReadOutcome::kGone;
    }
  }
  return ReadOutcome::kOk;
}

}  // namespace

// Uses the same length and per-character tolower comparison; ReadRequest also applies it to the
// Expect value.
bool SameHeaderName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A linear scan in header order, so a repeated header answers with its first occurrence.
const std::string* HttpRequest::Header(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameHeaderName(header.first, name)) return &header.second;
  }
  return nullptr;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The test needs the index i+2 to exist: "%41" decodes, but "%4" at the end and "%zz" are
    // copied literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool ParseRequestHead(const std::string& head, HttpRequest& request) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Using <= makes the loop run at least once, so lines is never empty and front() below is valid
  // even for an empty head.
  while (start <= head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  // Request line: METHOD SP TARGET SP HTTP/x.y
  const std::string& first = lines.front();
  const size_t space1 = first.find(' ');
  const size_t space2 = first.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
  // The request line must have exactly two spaces, which rejects "GET  / HTTP/1.1" (empty target)
  // and extra words.
  if (space1 == std::string::npos || space2 == std::string::npos ||
      first.find(' ', space2 + 1) != std::string::npos) {
    return false;
  }
  request.method = first.substr(0, space1);
  request.target = first.substr(space1 + 1, space2 - space1 - 1);
  request.version = first.substr(space2 + 1);
  // The version must be "HTTP/1." plus exactly one character, so "HTTP/1.1" passes and "HTTP/1.10"
  // fails.
  if (!IsToken(request.method) || request.target.empty() ||
      request.version.rfind("HTTP/1.", 0) != 0 || request.version.size() != 8) {
    return false;
  }

  // An absolute target (as sent to a proxy) is reduced to its path.
  std::string target = request.target;
  const size_t scheme = target.find("://");
  if (target[0] != '/' && scheme != std::string::npos) {
    const size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  if (target[0] != '/') return false;
  // The query stays encoded; only the part before '?' is percent-decoded into path.
  const size_t question = target.find('?');
  if (question != std::string::npos) {
    request.query = target.substr(question + 1);
    target.resize(question);
  }
  request.path = PercentDecode(target);

  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t colon = line.find(':');
    // A header line without a colon, or with a name that is not a token, such as "Name : v", makes
    // the whole head malformed.
    if (colon == std::string::npos || !IsToken(line.substr(0, colon))) return false;
    request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  }
  return true;
}

ReadOutcome ReadRequest(Connection& connection, Connection::Clock::time_point deadline,
                        HttpRequest& request) {
  std::string buffer;
  size_t headLength = 0;
  size_t bodyStart = std::string::npos;
  // The first byte is checked after every read, but only buffer[0] matters, so the check settles
  // with the first data.
  while (bodyStart == std::string::npos) {
    const Connection::Io io = connection.Read(buffer, deadline);
    if (io == Connection::Io::kTimeout) return ReadOutcome::kTimeout;
    if (io == Connection::Io::kStopped) return ReadOutcome::kStopped;
    // A close or failure before any byte is kNothing; after some bytes it is kGone.
    if (io != Connection::Io::kOk) {
      return buffer.empty() ? ReadOutcome::kNothing : ReadOutcome::kGone;
    }
    // Request methods are upper-case tokens; anything else (0x16 opens a TLS
    // handshake) is answered by closing, so such a client fails at once.
    if (!std::isupper(static_cast<unsigned char>(buffer[0]))) return ReadOutcome::kNotHttp;
    bodyStart = HeadEnd(buffer, headLength);
    // The size limit is tested only while no end is found, so an oversized head still waiting for
    // its blank line stops growing past kMaxRequestHead.
    if (bodyStart == std::string::npos && buffer.size() > kMaxRequestHead) {
      return ReadOutcome::kTooLarge;
    }
  }
  // The end can be found in a read that also delivers a head longer than the limit, so the length
  // is checked again.
  if (headLength > kMaxRequestHead) return ReadOutcome::kTooLarge;
  if (!ParseRequestHead(buffer.substr(0, headLength), request)) return ReadOutcome::kMalformed;

  if (request.Header("Transfer-Encoding") != nullptr) return ReadOutcome::kUnsupported;
  size_t bodyLength = 0;
  if (const std::string* length = request.Header("Content-Length")) {
    // At most 12 digits keeps strtoull far from overflow; for example 999999999999 parses and then
    // exceeds kMaxRequestBody as kTooLarge.
    if (length->empty() || length->size() > 12 ||
        length->find_first_not_of("0123456789") != std::string::npos) {
      return ReadOutcome::kMalformed;
    }
    bodyLength = static_cast<size_t>(std::strtoull(length->c_str(), nullptr, 10));
    if (bodyLength > kMaxRequestBody) return ReadOutcome::kTooLarge;
  }
  // What remains after the erase is the part of the body that arrived with the head.
  buffer.erase(0, bodyStart);
  if (bodyLength > buffer.size()) {
    const std::string* expect = request.Header("Expect");
    // The interim 100 response is sent only when the body is not yet complete; its NUL terminator
    // is excluded from the write.
    if (expect != nullptr && SameHeaderName(*expect, "100-continue")) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      if (connection.WriteAll(kContinue, sizeof kContinue - 1) != Connection::Io::kOk) {
        return ReadOutcome::kGone;
      }
    }
    const ReadOutcome filled = Fill(connection, deadline, buffer, bodyLength);
    if (filled != ReadOutcome::kOk) return filled;
  }
  // Bytes beyond Content-Length are dropped: with length 5 and 8 bytes buffered, 3 are discarded.
  buffer.resize(bodyLength);
  request.body = std::move(buffer);
  return ReadOutcome::kOk;
}
