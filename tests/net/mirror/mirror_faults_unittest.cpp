// orvane-mirror's faults: each one changes the file's answers in exactly the
// advertised way, as a client sees it and as the request log records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/mirror/mirror_fixture.h"

namespace mirror_test {
namespace {

using MirrorFaultTest = MirrorTest;
using Span = std::pair<size_t, size_t>;  // file offset, length

// An empty range fetches the whole file; timeoutMs limits the whole transfer.
FetchOptions Get(const std::string& range = "", long timeoutMs = 10000) {
  FetchOptions options;
  options.range = range;
  options.timeoutMs = timeoutMs;
  return options;
}

FetchOptions Head() {
  FetchOptions options;
  options.head = true;
  return options;
}

// The file's bytes [first, first + count) with the bits of `flipped` inverted.
std::string Expected(const std::string& file, size_t first, size_t count,
                     const std::vector<Span>& flipped) {
  // substr stops at the file's end, so the window never reaches past the file.
  std::string bytes = file.substr(first, count);
  for (const Span& span : flipped) {
    // This walks only the overlap of the span and the window. Example: span {100,5} with window
    // 102+98 runs at = 102..104 and inverts bytes[0..2]. Span {299998,10} with window 299995+5
    // stops at 300000, the window's end.
    for (size_t at = std::max(span.first, first);
         at < std::min(span.first + span.second, first + count); ++at) {
      bytes[at - first] = static_cast<char>(~bytes[at - first]);
    }
  }
  return bytes;
}

// The body a client must receive: a text, or the file's bytes [first,
// first + count) with the spans of `flipped` inverted.
struct Body {
  // When `text` is set the body is that literal text, and the file fields are ignored.
  std::optional<std::string> text;
  size_t first = 0;
  size_t count = 0;
  std::vector<Span> flipped;
};

Body Text(const std::string& text) { return {text, 0, 0, {}}; }
Body FileBytes(size_t first, size_t count, std::vector<Span> flipped = {}) {
  return {std::nullopt, first, count, std::move(flipped)};
}

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  const char* path;
  FetchOptions request;
  CURLcode code;
  long status;
  Body body;
  // This can differ from the bytes that actually come. "close-after in a range" announces len -
  // 500 = 299500 bytes but delivers 1000, which gives CURLE_PARTIAL_FILE.
  curl_off_t contentLength;  // as the client read it, -1 for none
  std::string contentRange;  // "" when there must be none
  const char* end;           // as logged
};

TEST_F(MirrorFaultTest, FaultsShapeTheAnswersAsAdvertised) {
  // The Content-Range strings below show this is a 300000-byte file.
  constexpr size_t n = kSize;
  constexpr curl_off_t len = static_cast<curl_off_t>(kSize);
  const char* file = kFilePath;
  const CURLcode ok = CURLE_OK;
  const CURLcode timedOut = CURLE_OPERATION_TIMEDOUT;
  const CURLcode shortBody = CURLE_PARTIAL_FILE;
  // clang-format off
  const FaultCase cases[] = {
      {"ignore-range", {"--ignore-range"}, file, Get("10-19"),
       ok, 200, FileBytes(0, n), len, "", "ok"},
      {"shift-range", {"--shift-range", "100"}, file, Get("10-19"),
       ok, 206, FileBytes(110, 10), 10, "bytes 110-119/300000", "ok"},
      {"shift-range cut at the end", {"--shift-range", "100"}, file, Get("299890-299999"),
       ok, 206, FileBytes(299990, 10), 10, "bytes 299990-299999/300000", "ok"},
      {"close-after past a send piece", {"--close-after", "100000"}, file, Get(),
       shortBody, 200, FileBytes(0, 100000), len, "", "cut"},
      {"close-after in a range", {"--close-after", "1000"}, file, Get("500-"),
       shortBody, 206, FileBytes(500, 1000), len - 500, "bytes 500-299999/300000", "cut"},
      {"close-after 0", {"--close-after", "0"}, file, Get(),
       shortBody, 200, FileBytes(0, 0), len, "", "cut"},
      {"close-after at the end", {"--close-after", std::to_string(n)}, file, Get(),
       ok, 200, FileBytes(0, n), len, "", "ok"},
      {"stall-after", {"--stall-after", "100"}, file, Get("", 1000),
       timedOut, 200, FileBytes(0, 100), len, "", "stalled"},
      {"stall-after 0 in a range", {"--stall-after", "0"}, file, Get("10-19", 1000),
       timedOut, 206, FileBytes(0, 0), 10, "bytes 10-19/300000", "stalled"},
      {"never-answer", {"--never-answer"}, file, Get("", 1000),
       timedOut, 0, Text(""), -1, "", "silent"},
      {"status 404", {"--status", "404"}, file, Get(),
       ok, 404, Text("404 Not Found\n"), 14, "", "ok"},
      {"status 503 to HEAD", {"--status", "503"}, file, Head(),
       ok, 503, Text(""), 24, "", "ok"},
      {"sound-head answers HEAD without the fault", {"--status", "503", "--sound-head"}, file,
       Head(), ok, 200, Text(""), len, "", "ok"},
      {"sound-head leaves GET faulty", {"--status", "503", "--sound-head"}, file, Get(),
       ok, 503, Text("503 Service Unavailable\n"), 24, "", "ok"},
      {"status leaves the flag page alone", {"--status", "500"}, "/flag.php", Get(),
       ok, 200, Text("1\n"), 2, "", "ok"},
      {"wrong-length to HEAD", {"--wrong-length", "12345"}, file, Head(),
       ok, 200, Text(""), 12345, "", "ok"},
      {"wrong-length in a range", {"--wrong-length", "12345"}, file, Get("0-9"),
       ok, 206, FileBytes(0, 10), 10, "bytes 0-9/12345", "ok"},
      {"wrong-length shorter", {"--wrong-length", "1000"}, file, Get(),
       ok, 200, FileBytes(0, 1000), 1000, "", "ok"},
      {"wrong-length longer", {"--wrong-length", "400000"}, file, Get(),
       shortBody, 200, FileBytes(0, n), 400000, "", "ok"},
      {"no-length to HEAD", {"--no-length"}, file, Head(),
       ok, 200, Text(""), -1, "", "ok"},
      {"no-length", {"--no-length"}, file, Get(),
       ok, 200, FileBytes(0, n), -1, "", "ok"},
      {"no-length in a range", {"--no-length"}, file, Get("5-9"),
       ok, 206, FileBytes(5, 5), -1, "bytes 5-9/*", "ok"},
      {"corrupt two spans", {"--corrupt", "100:5", "--corrupt=70000:3"}, file, Get(),
       ok, 200, FileBytes(0, n, {{100, 5}, {70000, 3}}), len, "", "ok"},
      {"corrupt seen through a range", {"--corrupt", "100:5"}, file, Get("102-199"),
       ok, 206, FileBytes(102, 98, {{100, 5}}), 98, "bytes 102-199/300000", "ok"},
      {"corrupt past the end", {"--corrupt", "299998:10"}, file, Get("-5"),
       ok, 206, FileBytes(299995, 5, {{299998, 10}}), 5, "bytes 299995-299999/300000", "ok"},
  };
  // clang-format on
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new mirror, so one case's fault never shapes another case's answer.
    auto mirror = Start(c.args);
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    const FetchResult result = Fetch(mirror->Url(c.path), c.request);
    // The expected body is either the literal text or the file window with its corrupted spans
    // inverted.
    const std::string body =
        c.body.text ? *c.body.text : Expected(bytes_, c.body.first, c.body.count, c.body.flipped);
    EXPECT_EQ(result.code, c.code) << curl_easy_strerror(result.code);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.body == body)
        << "got " << result.body.size() << " bytes, expected " << body.size();
    EXPECT_EQ(result.contentLength, c.contentLength);
    // Header returns "" when the answer had no Content-Range, which is what cases without one
    // expect.
    EXPECT_EQ(result.Header("content-range"), c.contentRange);

    // A held connection is logged once the client has given up on it.
    const std::vector<LoggedRequest> requests = mirror->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].end, c.end);
    EXPECT_EQ(requests[0].status, c.status);
    // The log must count exactly the bytes the client got. Example: stall-after 100 logs 100, and
    // never-answer logs 0.
    EXPECT_EQ(requests[0].bytes, body.size());
  }
}

TEST_F(MirrorFaultTest, IgnoredRangesAreNotAdvertised) {
  auto mirror = Start({"--ignore-range"});
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  const FetchResult result = Fetch(mirror->Url(kFilePath), Head());
  ASSERT_EQ(result.code, CURLE_OK);
  // A mirror that ignores ranges must also say so in Accept-Ranges.
  EXPECT_EQ(result.Header("accept-ranges"), "none");
}

struct SlowCase {
  std::vector<std::string> args;
  std::string path;
  std::string range;
  size_t bodySize;
  // Only a lower bound is checked, so a slow machine cannot fail these cases.
  double atLeastSeconds;  // generous: well below the time the pacing implies
};

TEST_F(MirrorFaultTest, ThrottleAndDelayTakeTheirTime) {
  const SlowCase cases[] = {
      // 12000 bytes at 20000 bytes per second: about 0.6 s.
      {{"--throttle", "20000"}, kFilePath, "0-11999", 12000, 0.3},
      {{"--delay-ms", "400"}, "/flag.php", "", 2, 0.35},
  };
  for (const SlowCase& c : cases) {
    // The first argument names the case in failure messages.
    SCOPED_TRACE(c.args[0]);
    auto mirror = Start(c.args);
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    const FetchResult result = Fetch(mirror->Url(c.path), Get(c.range));
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.body.size(), c.bodySize);
    EXPECT_GE(result.seconds, c.atLeastSeconds);
  }
}

TEST_F(MirrorFaultTest, BandwidthIsSharedByAllConnections) {
  // Two transfers of 10000 bytes through 20000 bytes per second in all: the
  // later one cannot end before about 1 s, though each alone would take 0.5 s.
  auto mirror = Start({"--bandwidth", "20000"});
  ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
  // Each thread writes only its own slot, and the slots are read only after both joins.
  FetchResult results[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      results[i] = Fetch(mirror->Url(kFilePath),
                         Get(std::to_string(i * 10000) + "-" + std::to_string(i * 10000 + 9999)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].code, CURLE_OK);
    EXPECT_TRUE(results[i].body == bytes_.substr(i * 10000, 10000));
  }
  // Together the two transfers move 20000 bytes at 20000 per second, about 1 s. A result of 0.7 s
  // or more can only happen if they shared the limit, since alone each would take 0.5 s.
  EXPECT_GE(std::max(results[0].seconds, results[1].seconds), 0.7);
}

struct Step {
  bool head;
  long status;
  // For a GET, this says whether the body differs from the file.
  bool faulty;  // the body shows the fault
};

struct SequenceCase {
  std::vector<std::string> args;
  std::vector<Step> steps;
};

// In both cases a HEAD does not use up the count. In the first case the 503 still reaches a HEAD
// made after the faulty GETs are spent. In the second case the HEAD between the two faulty GETs
// leaves the count unchanged.
TEST_F(MirrorFaultTest, FaultyGetsLimitTheFaultsToTheFirstGets) {
  const SequenceCase cases[] = {
      {{"--status", "503", "--faulty-gets", "1"},
       {{true, 503, true}, {false, 503, true}, {false, 200, false}, {true, 503, true}}},
      {{"--corrupt", "0:4", "--faulty-gets", "2"},
       {{false, 200, true}, {true, 200, false}, {false, 200, true}, {false, 200, false}}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto mirror = Start(c.args);
    ASSERT_TRUE(mirror->IsRunning()) << mirror->Error();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      const FetchResult result = Fetch(mirror->Url(kFilePath), step.head ? Head() : Get());
      ASSERT_EQ(result.code, CURLE_OK);
      EXPECT_EQ(result.status, step.status);
      if (!step.head) {
        // A 503 page also differs from the file, so for the status case `faulty` is true exactly
        // while 503 is returned.
        EXPECT_EQ(result.body != bytes_, step.faulty);
      }
    }
  }
}

}  // namespace
}  // namespace mirror_test
