// The command line of orvane-mirror: what to serve, where, and which faults
// to inject.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service_options.h"

// A run of bytes of the served file, by file offset.
struct ByteSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Faults of the served file. They shape the answers to HEAD and GET requests
// for the file; the flag page and unknown paths are not affected.
struct FileFaults {
  int status = 0;                       // answer with this error status instead (0 = off)
  bool ignoreRange = false;             // answer 200 with the whole file despite Range
  uint64_t shiftRange = 0;              // answer 206 with the range this many bytes later
  std::optional<uint64_t> wrongLength;  // announce the file as this many bytes long
  bool noLength = false;                // send no Content-Length, "*" as Content-Range total
  std::optional<uint64_t> stallAfter;   // body bytes after which sending stops, connection held
  std::optional<uint64_t> closeAfter;   // body bytes after which the connection is closed
  std::vector<ByteSpan> corrupt;        // file bytes served with every bit flipped
  std::optional<uint64_t> faultyGets;   // only the first N GETs get the faults (HEAD always)
  bool soundHead = false;               // HEAD gets none of the faults (the length query passes)
};

struct MirrorOptions {
  std::string file;     // path of the served file; empty when only the services run
  std::string urlPath;  // URL path of the file; empty = "/download/" + file name
  std::string bind = "127.0.0.1";
  uint16_t port = 0;  // 0 = any free port
  std::string flagBody = "1\n";
  bool flagPage = true;    // false: /flag.php answers 404
  std::string logPath;     // empty = standard error
  uint64_t delayMs = 0;    // before every answer
  uint64_t throttle = 0;   // bytes per second per response body, 0 = unlimited
  uint64_t bandwidth = 0;  // bytes per second for all connections together, 0 = unlimited
  bool neverAnswer = false;
  std::string tlsCert;   // PEM certificate chain; with tlsKey, the mirror speaks HTTPS
  std::string tlsKey;    // PEM private key of the certificate
  uint64_t dropTls = 0;  // the first N connections are closed before their handshake
  FileFaults faults;
  ServiceOptions stats;     // the statistics endpoint
  ServiceOptions userInfo;  // the user-information service
  bool help = false;
};

// Parses argv[1..argc-1]. Options take their value as the next argument or
// after '=' ("--port 80", "--port=80"). On failure returns false with a
// one-line reason in `error`.
bool ParseMirrorOptions(int argc, const char* const* argv, MirrorOptions& options,
                        std::string& error);

// The --help text.
const char* MirrorUsageText();

// Expands the escapes \n \r \t \\ and \xHH of a command-line text; false when
// an escape is malformed.
bool ExpandEscapes(const std::string& text, std::string& out);
