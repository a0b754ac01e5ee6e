/*
 * Parses the command line into MirrorOptions and supplies the usage text. Each option that takes a
 * value maps by name to a setter that checks and stores it, and each bare flag maps to a bool. A
 * value comes either as --name=value or as the next argument. After the loop, each service is
 * switched on by its folder or answer file, and cross-checks reject options that need another
 * option or exclude each other. ParseNumber, ParseSpan and ExpandEscapes handle the value syntax
 * shared by several options.
 */
#include "mirror_options.h"

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

// Returned as it is by MirrorUsageText for --help; the behaviour it describes is carried out by
// the handlers and the server, not here.
const char kUsage[] =
    R"(Usage: orvane-mirror --file PATH [options]
       orvane-mirror --stats-dir DIR | --user-info FILE [options]

Serves one file over HTTP (or HTTPS) on a loopback address the way a download
mirror does (HEAD length query, GET with byte ranges, capacity page /flag.php),
with faults that can be switched on to test a downloader against a misbehaving
mirror. One process is one mirror: start several on different ports or
127.0.0.x addresses. It can also stand in for the statistics service and the
user-information service (below), alone or beside the file.

On start it prints one line "listening on http://ADDRESS:PORT" (https:// with
--tls-cert) to standard output and serves until SIGTERM or SIGINT. Every
connection gets one answer and is then closed ("Connection: close").

Serving:
  --file PATH          the file to serve (required unless a service is
                       switched on); read when answering, its size is taken
                       once at start. "/flag.php" is served only with a file
  --url-path PATH      the URL path of the file (default "/download/NAME", NAME
                       being the file's name); other paths answer 404
  --bind ADDRESS       IPv4 address to listen on, within 127.0.0.0/8
                       (default 127.0.0.1)
  --port N             TCP port; 0 picks a free one (default 0)
  --flag TEXT          body of "/flag.php" (default "1\n", which means the
                       mirror has capacity; a body that does not start with
                       '1' or is shorter than two characters means full);
                       the escapes \n \r \t \\ \xHH are expanded
  --no-flag            "/flag.php" answers 404
  --tls-cert PEM       serve HTTPS with this certificate (leaf first, then any
                       intermediates); needs --tls-key. Every connection must
                       open with a TLS handshake (TLS 1.2 or later)
  --tls-key PEM        the certificate's private key
  --drop-tls N         close the first N connections before their TLS
                       handshake (logged as "tls-dropped"); needs --tls-cert
  --log PATH           append the request log to PATH instead of standard error
  --help               print this text and exit

Conditions (every request):
  --delay-ms N         wait N milliseconds before answering
  --throttle N         send each response body at no more than N bytes/second
  --bandwidth N        all connections together send no more than N bytes/second
                       (for both, 0 is unlimited, the default)
  --never-answer       read each request and never answer it; the connection is
                       held until the client leaves or the server stops

Faults of the file (its HEAD and GET answers; other paths are not affected):
  --status CODE        answer with status CODE (400-599) and a short text body
  --ignore-range       ignore Range: answer 200 with the whole file
                       ("Accept-Ranges: none")
  --shift-range N      answer a range request with the range N bytes later
                       than asked (206, Content-Range naming the bytes sent;
                       cut at the file's end), as a server with a broken
                       range cache might
  --wrong-length N     announce the file as N bytes long: Content-Length of HEAD
                       and of a 200 answer, total of Content-Range; a 200 body
                       is cut at N bytes, a 206 body is the requested bytes
  --no-length          send no Content-Length (a body ends when the connection
                       closes) and "*" as the total of Content-Range
  --stall-after N      after N body bytes stop sending and hold the connection
                       open until the client leaves (0: headers only)
  --close-after N      after N body bytes close the connection (0: headers only)
  --corrupt OFF:LEN    serve the file's bytes OFF to OFF+LEN-1 with every bit
                       flipped, whatever range they are sent in (repeatable)
  --faulty-gets N      only the first N GET requests of the file get the faults;
                       later GETs are answered correctly (HEAD always gets them)
  --sound-head         HEAD requests of the file get none of the faults: a
                       mirror that passes the length query and then fails its
                       transfers

Statistics service: "/api/common_json_post/?index=common_soft_install"
  --stats-dir DIR      switch the service on and store every request in DIR
                       (made when missing): one folder per request, named
                       0001, 0002, ... in arrival order and complete once it
                       appears, holding
                         head      the request line and headers as received
                         manifest  one line per form part, in order: NAME,
                                   FILENAME, TYPE, SIZE, FILE separated by
                                   tabs ("-" for no file name or type; tab,
                                   line break and '%' as %XX)
                         FILE      each part's bytes, named after the part
                                   ("index", "json_data", "upload_type",
                                   "upload_file"); a part whose name is not a
                                   plain file name, or is taken, is "part-N"
                         body      instead of the parts: the whole body of a
                                   request that is no multipart form
                       Only POST is taken (405 otherwise). A request that is
                       no multipart/form-data form, or whose query has no
                       "index=common_soft_install", is stored and answered
                       400. Every other one is answered, as application/json:
  --stats-answer TEXT  this body (default {"result":{"res":true}}); the
                       escapes \n \r \t \\ \xHH are expanded
  --stats-status CODE  with this status (200-599, default 200), the body as
                       above all the same
  --stats-fail-first N the first N requests are answered 500 instead
  --stats-hang         never answer: each request is stored and its
                       connection held until the client leaves

User-information service: "/api/user/info"
  --user-info FILE     switch the service on and answer every POST with the
                       content of FILE (application/json), read for each
                       request so it may change between requests; e.g.
                         {"cscode":0,"data":{"api_version":3,
                          "user_info":{"token_id":"T1"},"download_info":[],
                          "update_time":"2024-Jan-05"}}
                       an unreadable file is answered 500
  --user-info-dir DIR  store every request in DIR (made when missing), one
                       folder per request as above, holding "head" and "body"
  --user-info-status CODE  answer with this status (200-599, default 200),
                       the body being the file's content all the same
  --user-info-fail-first N the first N requests are answered 500 instead
  --user-info-hang     never answer (requests are still stored)

The conditions above (--delay-ms, --never-answer, throttles) apply to the
services too; the file's faults do not.

Ranges: "bytes=A-B", "bytes=A-" and "bytes=-N" answer 206 with Content-Range
"bytes A-B/SIZE" (B is cut to the last byte); a first byte at or past the end,
or "bytes=-0", answers 416 with "Content-Range: bytes */SIZE"; a malformed
header or several ranges are ignored (200, whole file).

Request log, one line per request when its answer has ended (so a quick
answer can be logged before a slower earlier one):
  METHOD PATH range=RANGE status=CODE bytes=N end=END conn=C at=MS took=MS
      peer=ADDR:PORT                                      (all on one line)
  RANGE  the Range header as sent, "-" when absent
  CODE   the status answered, "-" when none was
  N      body bytes sent
  END    ok, cut (--close-after), stalled (--stall-after), silent
         (--never-answer), gone (client left first), stopped (server stopped),
         timeout (request not complete in time), bad (malformed request),
         not-http (not an HTTP request, e.g. a TLS handshake: closed unanswered),
         tls-failed (with --tls-cert: the handshake failed, e.g. the client
         refused the certificate; METHOD and PATH are "-", and a field
         "detail=TEXT" at the end of the line gives OpenSSL's reason)
  C      the connection's number in the order connections were accepted
  MS     milliseconds since the server started / the request's duration
Fields are percent-escaped where they would hold spaces or control characters.

Exit status: 0 after SIGTERM or SIGINT, 1 when the file, address, certificate,
key, a service's folder or the user-information file cannot be used, 2 for a
bad command line.
)";

// At most 19 decimal digits always fit in uint64_t (the largest is below 2^64), so the loop cannot
// overflow. Signs, spaces and an empty string are rejected, and leading zeros are accepted. On
// false, value may hold a partial result.
bool ParseNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// "100:20" gives offset 100 and length 20. A zero length fails, as does a second colon, because
// the length text then holds a non-digit. A sum that wraps past 2^64 comes out no larger than
// offset, so that check rejects overflowing spans.
bool ParseSpan(const std::string& text, ByteSpan& span) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ParseNumber(text.substr(0, colon), span.offset) &&
         ParseNumber(text.substr(colon + 1), span.length) && span.length > 0 &&
         span.offset + span.length > span.offset;
}

// Gives the value 0-15 of a hex digit, or -1, which makes ExpandEscapes fail.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* MirrorUsageText() { return kUsage; }

// out is cleared first, so the option's default is replaced, and on false it holds a partial
// result. The typed characters backslash and n become one newline, and "\x0a" becomes the byte
// 0*16+10 = 10. A trailing lone backslash, "\x" with fewer than two hex digits, or any other
// escape letter fails.
bool ExpandEscapes(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

bool ParseMirrorOptions(int argc, const char* const* argv, MirrorOptions& options,
                        std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  FileFaults& faults = options.faults;
  // These factories build setters that keep references to fields of options. options outlives the
  // local maps, so the references stay valid for every call made here.
  auto number = [](uint64_t& target) {
    return Setter([&target](const std::string& v) { return ParseNumber(v, target); });
  };
  auto optionalNumber = [](std::optional<uint64_t>& target) {
    return Setter([&target](const std::string& v) {
      uint64_t n = 0;
      if (!ParseNumber(v, n)) return false;
      target = n;
      return true;
    });
  };
  // Used by the service status options, which allow 200-599, while --status for the file below
  // allows only 400-599.
  auto status = [](int& target) {
    return Setter([&target](const std::string& v) {
      uint64_t n = 0;
      if (!ParseNumber(v, n) || n < 200 || n > 599) return false;
      target = static_cast<int>(n);
      return true;
    });
  };
  // Rejects an empty value, so an empty folder or file name cannot pass as switched on.
  auto text = [](std::string& target) {
    return Setter([&target](const std::string& v) {
      target = v;
      return !v.empty();
    });
  };
  ServiceOptions& stats = options.stats;
  ServiceOptions& userInfo = options.userInfo;
  // The default answer is set before parsing so that the stats cross-check below can see whether
  // --stats-answer changed it.
  stats.answer = kStatsDelivered;
  const std::map<std::string, Setter> valued = {
      {"--file",
       [&](const std::string& v) {
         options.file = v;
         return !v.empty();
       }},
      {"--url-path",
       [&](const std::string& v) {
         options.urlPath = v;
         // "/" alone is rejected, as is "/flag.php", which main serves as a separate text page
         // beside the file.
         return v.size() > 1 && v[0] == '/' && v != "/flag.php";
       }},
      {"--bind",
       [&](const std::string& v) {
         in_addr address{};
         options.bind = v;
         return inet_pton(AF_INET, v.c_str(), &address) == 1 &&
                (ntohl(address.s_addr) >> 24) == 127;
       }},
      {"--port",
       [&](const std::string& v) {
         uint64_t n = 0;
         // A value of 0 is allowed, and the usage text says it picks a free port.
         if (!ParseNumber(v, n) || n > 65535) return false;
         options.port = static_cast<uint16_t>(n);
         return true;
       }},
      {"--flag", [&](const std::string& v) { return ExpandEscapes(v, options.flagBody); }},
      {"--log",
       [&](const std::string& v) {
         options.logPath = v;
         return !v.empty();
       }},
      {"--tls-cert",
       [&](const std::string& v) {
         options.tlsCert = v;
         return !v.empty();
       }},
      {"--tls-key",
       [&](const std::string& v) {
         options.tlsKey = v;
         return !v.empty();
       }},
      {"--drop-tls", number(options.dropTls)},
      {"--delay-ms", number(options.delayMs)},
      {"--throttle", number(options.throttle)},
      {"--bandwidth", number(options.bandwidth)},
      {"--status",
       [&](const std::string& v) {
         uint64_t n = 0;
         if (!ParseNumber(v, n) || n < 400 || n > 599) return false;
         faults.status = static_cast<int>(n);
         return true;
       }},
      {"--wrong-length", optionalNumber(faults.wrongLength)},
      {"--shift-range",
       [&](const std::string& v) {
         // Zero is rejected, so a shiftRange of 0 always means the fault is off.
         return ParseNumber(v, faults.shiftRange) && faults.shiftRange > 0;
       }},
      {"--stall-after", optionalNumber(faults.stallAfter)},
      {"--close-after", optionalNumber(faults.closeAfter)},
      {"--faulty-gets", optionalNumber(faults.faultyGets)},
      {"--stats-dir", text(stats.recordDir)},
      {"--stats-answer", [&](const std::string& v) { return ExpandEscapes(v, stats.answer); }},
      {"--stats-status", status(stats.status)},
      {"--stats-fail-first", number(stats.failFirst)},
      {"--user-info", text(userInfo.answerFile)},
      {"--user-info-dir", text(userInfo.recordDir)},
      {"--user-info-status", status(userInfo.status)},
      {"--user-info-fail-first", number(userInfo.failFirst)},
      {"--corrupt",
       [&](const std::string& v) {
         ByteSpan span;
         if (!ParseSpan(v, span)) return false;
         // Unlike the other options, which overwrite on repeat, --corrupt appends, so the flag may
         // be given several times.
         faults.corrupt.push_back(span);
         return true;
       }},
  };
  // Flags take no value; "--help=1" is not in valued, so it is reported as an unknown option.
  const std::map<std::string, bool*> flags = {
      {"--help", &options.help},
      {"--never-answer", &options.neverAnswer},
      {"--ignore-range", &faults.ignoreRange},
      {"--no-length", &faults.noLength},
      {"--sound-head", &faults.soundHead},
      {"--stats-hang", &stats.hang},
      {"--user-info-hang", &userInfo.hang},
  };

  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::optional<std::string> value;
    const size_t equals = name.find('=');
    // Only arguments starting with "--" are split at their first '=', so "--flag=a=b" gives the
    // value "a=b", while "-x=1" stays whole and is reported as unknown.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // --no-flag is the only flag that clears its setting, so it is handled before the table of
    // flags that set to true.
    if (name == "--no-flag" && !value) {
      options.flagPage = false;
      continue;
    }
    const auto flag = flags.find(name);
    if (flag != flags.end() && !value) {
      *flag->second = true;
      continue;
    }
    const auto setter = valued.find(name);
    if (setter == valued.end()) {
      error = "unknown option \"" + std::string(argv[i]) + "\"";
      return false;
    }
    // The next argument is taken even if it starts with "--": "--file --port" makes "--port" the
    // file name.
    if (!value) {
      if (i + 1 == argc) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!setter->second(*value)) {
      error = "bad value \"" + *value + "\" for " + name;
      return false;
    }
  }
  // --help skips every cross-check below, so it works next to an otherwise incomplete command
  // line.
  if (options.help) return true;
  stats.enabled = !stats.recordDir.empty();
  userInfo.enabled = !userInfo.answerFile.empty();
  if (options.file.empty() && !stats.enabled && !userInfo.enabled) {
    error = "--file is required unless --stats-dir or --user-info is given";
    return false;
  }
  // The service's default status of 200 and default answer are what count as untouched, so any
  // --stats-... option that changes them without --stats-dir is an error.
  if (!stats.enabled && (stats.hang || stats.failFirst > 0 || stats.status != 200 ||
                         stats.answer != kStatsDelivered)) {
    error = "the --stats-... options need --stats-dir";
    return false;
  }
  // --user-info-dir counts here as a user-info option, because storing requests needs the service
  // switched on.
  if (!userInfo.enabled && (userInfo.hang || userInfo.failFirst > 0 || userInfo.status != 200 ||
                            !userInfo.recordDir.empty())) {
    error = "the --user-info-... options need --user-info";
    return false;
  }
  if (options.tlsCert.empty() != options.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  // Dropping happens before a TLS handshake, so it is meaningful only when HTTPS is served.
  if (options.dropTls > 0 && options.tlsCert.empty()) {
    error = "--drop-tls needs --tls-cert";
    return false;
  }
  // Both faults change how a range is answered, so they cannot be combined.
  if (faults.ignoreRange && faults.shiftRange > 0) {
    error = "--ignore-range and --shift-range exclude each other";
    return false;
  }
  // One announces a wrong length and the other no length at all, so they cannot be combined.
  if (faults.wrongLength && faults.noLength) {
    error = "--wrong-length and --no-length exclude each other";
    return false;
  }
  return true;
}
