// orvane-mirror as a plain mirror: byte ranges, HEAD, the capacity page,
// routing, the request log, concurrency, start-up and stop.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "net/mirror/mirror_fixture.h"

namespace mirror_test {
namespace {

using MirrorHttpTest = MirrorTest;

// Starts orvane-mirror child processes on the fixture's file of 300000 pattern bytes and checks
// what they send back against the file's own bytes. Most requests go through Fetch; RawClient
// covers exchanges libcurl would change or hide. After the answers, the tests read the mirror's
// request log with WaitForRequests or Requests, which return entries in connection order. Each
// test gets a fresh fixture, so each has its own scratch folder, file and mirrors. Tests that need
// different command lines start one mirror per case; the others share a single mirror across a
// table of cases.
struct RangeCase {
  const char* header;  // Range header value, null for none
  long status;
  size_t first;  // the body must be the file's bytes [first, first + count)
  size_t count;
  const char* contentRange;  // "" when there must be none
};

// Range ends are inclusive, so "bytes=70000-200000" gives 200000 - 70000 + 1 = 130001 bytes. A
// suffix of "-10" means the last 10 bytes, starting at 300000 - 10 = 299990. A suffix longer than
// the file, "-400000", covers the whole file.
TEST_F(MirrorHttpTest, RangesAnswerExactlyTheBytesAsked) {
  constexpr size_t n = kSize;
  const RangeCase cases[] = {
      {nullptr, 200, 0, n, ""},
      {"bytes=0-99", 206, 0, 100, "bytes 0-99/300000"},
      {"bytes=70000-200000", 206, 70000, 130001, "bytes 70000-200000/300000"},
      {"bytes=299990-", 206, 299990, 10, "bytes 299990-299999/300000"},
      {"bytes=-10", 206, 299990, 10, "bytes 299990-299999/300000"},
      {"bytes=-400000", 206, 0, n, "bytes 0-299999/300000"},
      // The downloader may ask for an end one past the last byte.
      {"bytes=299000-300000", 206, 299000, 1000, "bytes 299000-299999/300000"},
      {"bytes=299999-299999", 206, 299999, 1, "bytes 299999-299999/300000"},
      {"BYTES=5-6", 206, 5, 2, "bytes 5-6/300000"},
      {"bytes=300000-", 416, 0, 0, "bytes */300000"},
      {"bytes=-0", 416, 0, 0, "bytes */300000"},
      // Ranges the mirror does not serve are ignored: the whole file.
      {"bytes=5-3", 200, 0, n, ""},
      {"bytes=0-1,5-6", 200, 0, n, ""},
      {"items=0-5", 200, 0, n, ""},
      {"bytes=x-5", 200, 0, n, ""},
  };
  // One mirror answers every case; no case changes its state.
  auto mirror = Start();
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.header != nullptr ? c.header : "no Range");
    FetchOptions options;
    // The header is added raw rather than through options.range, so malformed values such as
    // "BYTES=5-6" or "bytes=x-5" reach the server exactly as written.
    if (c.header != nullptr) options.headers.push_back(std::string("Range: ") + c.header);
    const FetchResult result = Fetch(mirror->Url(kFilePath), options);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, c.status);
    // EXPECT_TRUE on == keeps a failure message to the body's size instead of printing up to
    // 300000 bytes twice.
    EXPECT_TRUE(result.body == bytes_.substr(c.first, c.count))
        << "got " << result.body.size() << " bytes";
    EXPECT_EQ(result.Header("content-range"), c.contentRange);
    // For the 416 cases count is 0, so the length header must read "0".
    EXPECT_EQ(result.Header("content-length"), std::to_string(c.count));
  }
}

TEST_F(MirrorHttpTest, HeadAnswersTheLengthWithoutBody) {
  auto mirror = Start();
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  FetchOptions head;
  head.head = true;
  const FetchResult result = Fetch(mirror->Url(kFilePath), head);
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.contentLength, static_cast<curl_off_t>(kSize));
  EXPECT_EQ(result.Header("accept-ranges"), "bytes");

  // libcurl would not read a body after HEAD anyway; a raw client sees the
  // connection end right after the headers.
  RawClient client("127.0.0.1", mirror->Port());
  ASSERT_TRUE(client.Send("HEAD /download/sample.bin HTTP/1.1\r\nHost: mirror\r\n\r\n"));
  bool closed = false;
  // With an empty `until`, Receive reads until the server closes or 5 s pass, so `closed`
  // separates "closed after the headers" from "left open".
  const std::string answer = client.Receive("", 5s, closed);
  EXPECT_TRUE(closed);
  const size_t headEnd = answer.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos) << answer;
  // Size equal to the end of the blank line plus its 4 bytes means not one body byte followed the
  // headers.
  EXPECT_EQ(answer.size(), headEnd + 4) << "bytes after the headers of a HEAD answer";
  EXPECT_NE(answer.find("\r\nContent-Length: 300000\r\n"), std::string::npos) << answer;
}

struct FlagCase {
  std::vector<std::string> args;
  long status;
  std::string body;
};

// The mirror decodes --flag escapes itself, so "1\\r\\n\\x41\\\\" must come back as the five bytes
// 1, CR, LF, 'A' and a backslash. Given as "--flag=..." in one word, it must decode the same as
// the two-word form.
TEST_F(MirrorHttpTest, FlagPageAnswersTheConfiguredText) {
  const FlagCase cases[] = {
      {{}, 200, "1\n"},  // has capacity
      {{"--flag", "1"}, 200, "1"},
      {{"--flag", "0\\n"}, 200, "0\n"},
      {{"--flag=1\\r\\n\\x41\\\\"}, 200, "1\r\nA\\"},
      {{"--no-flag"}, 404, "404 Not Found\n"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0]);
    // Each case needs its own command line, so each starts a new mirror.
    auto mirror = Start(c.args);
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    const FetchResult result = Fetch(mirror->Url("/flag.php"));
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
  }
}

TEST_F(MirrorHttpTest, TlsAttemptOnThePlainPortFailsAtOnce) {
  // Clients that try https first on a mirror's plain port must fail fast
  // and go on to http, not sit out their own time-out.
  auto mirror = Start();
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  FetchOptions options;
  // With a 20 s limit, a hang would end as CURLE_OPERATION_TIMEDOUT after about 20 s; under 10 s
  // and a different error means the server refused the handshake itself.
  options.timeoutMs = 20000;
  const FetchResult tls = Fetch("https://" + mirror->HostPort() + "/flag.php", options);
  EXPECT_NE(tls.code, CURLE_OK);
  EXPECT_NE(tls.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_LT(tls.seconds, 10.0);
  // The refused handshake still takes one log line, with status 0 because nothing was answered.
  const std::vector<LoggedRequest> requests = mirror->WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].end, "not-http");
  EXPECT_EQ(requests[0].status, 0);

  // The same mirror must go on serving plain http after the refusal.
  EXPECT_EQ(Fetch(mirror->Url("/flag.php")).body, "1\n");
}

struct RouteCase {
  std::vector<std::string> args;
  std::string method;  // GET, HEAD or POST
  std::string target;
  long status;
  bool servesFile;
  std::string allow;  // expected Allow header, "" for none
};

// A query string is ignored and the path is percent-decoded (%73 is 's'), so both first targets
// serve the file. --url-path replaces the default path rather than adding one. POST is refused
// with 405 and an Allow header even on the flag page.
TEST_F(MirrorHttpTest, RequestsAreRoutedByPathAndMethod) {
  const std::vector<std::string> custom = {"--url-path", "/mirror/pkg.exe"};
  const RouteCase cases[] = {
      {{}, "GET", "/download/sample.bin?from=test", 200, true, ""},
      {{}, "GET", "/download/%73ample.bin", 200, true, ""},
      {{}, "GET", "/download/other.bin", 404, false, ""},
      {{}, "GET", "/sample.bin", 404, false, ""},
      {{}, "HEAD", "/", 404, false, ""},
      {{}, "POST", "/download/sample.bin", 405, false, "GET, HEAD"},
      {{}, "POST", "/flag.php", 405, false, "GET, HEAD"},
      {custom, "GET", "/mirror/pkg.exe", 200, true, ""},
      {custom, "GET", "/download/sample.bin", 404, false, ""},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    auto mirror = Start(c.args);
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    FetchOptions options;
    options.head = c.method == "HEAD";
    // A 3000-byte body means the mirror must answer 405 while request body bytes are still
    // arriving.
    if (c.method == "POST") options.postBody = std::string(3000, 'p');
    const FetchResult result = Fetch(mirror->Url(c.target), options);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, c.status);
    // servesFile is checked by comparing the whole body with the file, so any partial or shifted
    // body also counts as not served.
    EXPECT_EQ(result.body == bytes_, c.servesFile);
    EXPECT_EQ(result.Header("allow"), c.allow);
  }
}

struct RawCase {
  const char* name;
  std::string sent;
  std::string answerStart;  // "" when the server must close without a byte
  const char* end;          // as logged
};

// The TLS case's string is built with an explicit length of 10 so the zero byte inside it is kept.
TEST_F(MirrorHttpTest, RawRequestsAreAnsweredOrRefused) {
  const RawCase cases[] = {
      {"bare line feeds", "GET /flag.php HTTP/1.0\n\n", "HTTP/1.1 200 OK\r\n", "ok"},
      {"no version", "GET /flag.php\r\n\r\n", "HTTP/1.1 400 ", "bad"},
      {"broken header", "GET /flag.php HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 ", "bad"},
      {"chunked body", "POST /flag.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 ", "bad"},
      {"TLS client hello", std::string("\x16\x03\x01\x00\x05hello", 10), "", "not-http"},
  };
  auto mirror = Start();
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  // Each case opens one new connection and adds one log line, so the count grows by one per case.
  // Because Requests sorts by connection, back() is the current case's entry.
  size_t logged = 0;
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client("127.0.0.1", mirror->Port());
    ASSERT_TRUE(client.Send(c.sent));
    bool closed = false;
    const std::string answer = client.Receive("", 5s, closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.substr(0, c.answerStart.size()), c.answerStart);
    // When no answer is expected, the connection must close with zero bytes, not just with some
    // other prefix.
    if (c.answerStart.empty()) {
      EXPECT_EQ(answer, "");
    }
    const std::vector<LoggedRequest> requests = mirror->WaitForRequests(++logged);
    ASSERT_EQ(requests.size(), logged);
    EXPECT_EQ(requests.back().end, c.end);
  }
}

// The expected byte counts come from the bodies: 100 for 100-199, 0 for HEAD, 2 for "1\n", and 14
// for "404 Not Found\n".
TEST_F(MirrorHttpTest, LogRecordsEveryExchange) {
  auto mirror = Start();
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  FetchOptions range;
  range.range = "100-199";
  FetchOptions head;
  head.head = true;
  // The fetches run one after another, so accept order, and with it conn=1..4, follows this list.
  ASSERT_EQ(Fetch(mirror->Url(kFilePath), range).code, CURLE_OK);
  ASSERT_EQ(Fetch(mirror->Url(kFilePath), head).code, CURLE_OK);
  ASSERT_EQ(Fetch(mirror->Url("/flag.php?x=1")).code, CURLE_OK);
  ASSERT_EQ(Fetch(mirror->Url("/no%20thing")).code, CURLE_OK);

  const std::vector<LoggedRequest> requests = mirror->WaitForRequests(4);
  ASSERT_EQ(requests.size(), 4u);
  struct Expected {
    const char* method;
    const char* path;
    const char* range;
    int status;
    uint64_t bytes;
  };
  const Expected expected[] = {
      {"GET", kFilePath, "bytes=100-199", 206, 100},
      {"HEAD", kFilePath, "", 200, 0},
      {"GET", "/flag.php?x=1", "", 200, 2},
      {"GET", "/no thing", "", 404, 14},  // decoded path; the log escapes the space
  };
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, expected[i].method);
    EXPECT_EQ(requests[i].path, expected[i].path);
    EXPECT_EQ(requests[i].range, expected[i].range);
    EXPECT_EQ(requests[i].status, expected[i].status);
    EXPECT_EQ(requests[i].bytes, expected[i].bytes);
    EXPECT_EQ(requests[i].end, "ok");
    EXPECT_EQ(requests[i].connection, i + 1);
  }
}

// 300000 / 12 = 25000 exactly, so the twelve ranges tile the file; the last is 275000-299999.
// Joining the bodies in index order must give back the whole file.
TEST_F(MirrorHttpTest, ServesManyConnectionsAtOnce) {
  // Every answer waits 1 s first: only connections served side by side
  // can all be in progress at one moment, as the log's times must show.
  auto mirror = Start({"--delay-ms", "1000"});
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  constexpr size_t kParts = 12;
  constexpr size_t kPart = kSize / kParts;
  std::vector<FetchResult> results(kParts);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kParts; ++i) {
    // Each thread writes only its own slot of `results`, and join() comes before any read, so no
    // lock is needed.
    threads.emplace_back([&, i] {
      FetchOptions options;
      options.range = std::to_string(i * kPart) + "-" + std::to_string((i + 1) * kPart - 1);
      results[i] = Fetch(mirror->Url(kFilePath), options);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string joined;
  for (const FetchResult& result : results) {
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 206);
    joined += result.body;
  }
  EXPECT_TRUE(joined == bytes_);

  const std::vector<LoggedRequest> requests = mirror->WaitForRequests(kParts);
  ASSERT_EQ(requests.size(), kParts);
  // If the latest start comes before the earliest end, all twelve answers were open at one moment.
  // With one-at-a-time serving and a 1 s delay, the first answer would end before the twelfth
  // began.
  int64_t lastStart = 0;
  int64_t firstEnd = INT64_MAX;
  for (const LoggedRequest& request : requests) {
    lastStart = std::max(lastStart, request.atMs);
    firstEnd = std::min(firstEnd, request.atMs + request.tookMs);
  }
  EXPECT_LT(lastStart, firstEnd);
}

// --stall-after 0 makes the mirror send the headers and then hold the connection, so the signal
// arrives while a connection is open.
TEST_F(MirrorHttpTest, StopsCleanlyOnSignalWhileHoldingAConnection) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    auto mirror = Start({"--stall-after", "0"});
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    RawClient client("127.0.0.1", mirror->Port());
    ASSERT_TRUE(client.Send("GET /download/sample.bin HTTP/1.1\r\n\r\n"));
    bool closed = false;
    const std::string head = client.Receive("\r\n\r\n", 5s, closed);
    // The connection must still be open here, or the stop would not happen while a connection is
    // held.
    ASSERT_FALSE(closed);
    ASSERT_NE(head.find("HTTP/1.1 200 OK"), std::string::npos) << head;

    // Exit code 0 means the signal led to an orderly exit, not death by signal and not a SIGKILL
    // after the 5 s wait.
    EXPECT_EQ(mirror->Stop(signal, 5s), 0);
    client.Receive("", 5s, closed);
    EXPECT_TRUE(closed);
    // Requests rather than WaitForRequests: the process has ended, so the log can no longer grow.
    const std::vector<LoggedRequest> requests = mirror->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].end, "stalled");
  }
}

// The second mirror serves a different file under the same path, so only the bound address decides
// which bytes come back.
TEST_F(MirrorHttpTest, MirrorsRunSideBySideOnLoopbackAddresses) {
  const std::string other = PatternBytes(5000, 99);
  const std::string otherFile = scratch_.WriteFile("other.bin", other);
  auto first = Start({"--bind", "127.0.0.2"});
  auto second = std::make_unique<MirrorProcess>(std::vector<std::string>{
      "--file", otherFile, "--bind", "127.0.0.3", "--url-path", kFilePath});
  ASSERT_TRUE(first->IsRunning()) << first->Error();
  ASSERT_TRUE(second->IsRunning()) << second->Error();
  // rfind(prefix, 0) == 0 is a starts-with test on the printed address.
  EXPECT_EQ(first->BaseUrl().rfind("http://127.0.0.2:", 0), 0u) << first->BaseUrl();
  EXPECT_EQ(second->BaseUrl().rfind("http://127.0.0.3:", 0), 0u) << second->BaseUrl();
  EXPECT_TRUE(Fetch(first->Url(kFilePath)).body == bytes_);
  EXPECT_TRUE(Fetch(second->Url(kFilePath)).body == other);
}

struct BadStart {
  std::vector<std::string> args;
  int exitCode;
  std::string mentions;  // in the error message
};

// Exit code 2 marks a refused command line. Exit code 1 marks failures found while starting up: a
// missing file, a folder given as file, or a port already held by `busy`.
TEST_F(MirrorHttpTest, BadCommandLinesAreRefused) {
  auto busy = Start();
  ASSERT_TRUE(busy->IsRunning()) << busy->Error();
  const std::string busyPort = std::to_string(busy->Port());
  const BadStart cases[] = {
      {{}, 2, "--file"},
      {{"--file", file_, "--bind", "10.0.0.1"}, 2, "--bind"},
      {{"--file", file_, "--bind", "localhost"}, 2, "--bind"},
      {{"--file", file_, "--port", "65536"}, 2, "--port"},
      {{"--file", file_, "--corrupt", "5"}, 2, "--corrupt"},
      {{"--file", file_, "--corrupt", "5:0"}, 2, "--corrupt"},
      {{"--file", file_, "--status", "200"}, 2, "--status"},
      {{"--file", file_, "--flag", "1\\q"}, 2, "--flag"},
      {{"--file", file_, "--throttle", "-5"}, 2, "--throttle"},
      {{"--file", file_, "--wrong-length", "5", "--no-length"}, 2, "--no-length"},
      {{"--file", file_, "--url-path", "/flag.php"}, 2, "--url-path"},
      {{"--file", file_, "--stall"}, 2, "--stall"},
      {{"--file", file_, "--delay-ms"}, 2, "--delay-ms"},
      {{"--file", scratch_.Path() + "/missing.bin"}, 1, "missing.bin"},
      {{"--file", scratch_.Path()}, 1, "not a regular file"},
      {{"--file", file_, "--port", busyPort}, 1, "cannot listen"},
  };
  for (const BadStart& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    // RunProgram merges standard error into output, so the error text is searched there.
    const ProgramResult result = RunProgram(ORVANE_MIRROR_EXE, c.args);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_NE(result.output.find(c.mentions), std::string::npos) << result.output;
    // No "listening on" line means each refusal happened before the server began listening.
    EXPECT_EQ(result.output.find("listening on"), std::string::npos) << result.output;
  }
}

TEST_F(MirrorHttpTest, HelpPrintsUsageAndExits) {
  const ProgramResult result = RunProgram(ORVANE_MIRROR_EXE, {"--help"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  // The usage line must open the output, not merely appear somewhere in it.
  EXPECT_EQ(result.output.rfind("Usage: orvane-mirror --file PATH", 0), 0u) << result.output;
}

}  // namespace
}  // namespace mirror_test
