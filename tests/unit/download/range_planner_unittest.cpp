// The range rules as tables of situations: a range table, the fallback, the
// clock and the counters in; the actions the engine is to apply out.
#include "download/range_planner.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "system/site_settings.h"

namespace {

// Mirrors by letter: A, B and C are ordinary mirrors, F is of the fallback
// family.
const std::map<std::string, std::string>& Urls() {
  // Built once, on first use. F's URL is made from kFallbackMatchCdn, so the planner counts it in
  // the fallback family; A, B and C are ordinary mirrors.
  static const std::map<std::string, std::string> urls = {
      {"A", "http://a.example/download/pkg.bin"},
      {"B", "http://b.example/download/pkg.bin"},
      {"C", "http://c.example/download/pkg.bin"},
      {"F", std::string("http://") + site::kFallbackMatchCdn + "/download/pkg.bin"},
  };
  return urls;
}

// An empty letter gives an empty URL, which BestUrlTable uses for no mirror. An unknown letter
// makes at() throw.
std::string Url(const std::string& letter) { return letter.empty() ? "" : Urls().at(letter); }

// The reverse of Url, for action texts. A known URL gives its letter and an empty one gives "-".
// Any other URL is shown as "?" followed by itself, so an unexpected mirror is visible in a failed
// expectation.
std::string Letter(const std::string& url) {
  for (const auto& entry : Urls()) {
    if (entry.second == url) return entry.first;
  }
  return url.empty() ? "-" : "?" + url;
}

// A transfer handle for ranges whose transfer still runs; never used as one.
int g_liveTransfer = 0;

// One range in shorthand. Positions are byte offsets and end is inclusive, so a range is whole
// when pos is end + 1, as in start 0, pos 1000, end 999. lastData is a millisecond tick; result is
// the transfer's result code.
struct R {
  int32_t id;
  int64_t start, pos, end;
  const char* mirror;
  int32_t status;
  uint32_t speed = 0;
  uint32_t lastData = 0;
  bool live = false;  // its transfer still runs
  int32_t result = 0;
};

// Ranges that ended (live false) or run (live true by default for status 0).
R Live(int32_t id, int64_t start, int64_t pos, int64_t end, const char* mirror,
       uint32_t speed = 1000, uint32_t lastData = 100000) {
  // A running range with a transfer. The default last-data tick equals the Scene's default clock,
  // so a Live range without its own tick has been silent for 0 ms and is no stall.
  return R{id, start, pos, end, mirror, E_Status_Runing, speed, lastData, true, 0};
}
// A range whose transfer is gone. Its last-data tick, and so its end tick, is 0 unless FailedAt
// sets it.
R Ended(int32_t id, int64_t start, int64_t pos, int64_t end, const char* mirror, int32_t status,
        uint32_t speed = 1000, int32_t result = 0) {
  return R{id, start, pos, end, mirror, status, speed, 0, false, result};
}

// Defaults: a 4000000-byte file with 1000000 written (25 %, well under the 90 % above which stalls
// are left alone), four initial ranges, no fallback, and the clock at 100000. Rows fill fields in
// declaration order, so a row that sets repairPasses or ruledOut also gives every field before it.
struct Scene {
  std::vector<R> ranges;
  uint64_t fileSize = 4000000;
  uint64_t written = 1000000;
  int32_t initial = 4;
  bool fallback = false;
  bool repairRequested = false;
  int32_t repairPasses = 0;
  uint32_t now = 100000;
  // Mirrors in use beyond those of the ranges, by letter.
  std::vector<const char*> mirrors = {};
  // Blocks found bad earlier, with the mirrors ruled out for them.
  std::map<size_t, std::vector<const char*>> ruledOut = {};
};

// Turns a Scene into the PlanSituation the planner reads. Ranges are keyed by their id, so of two
// R with one id only the later is kept.
PlanSituation Situation(const Scene& setup) {
  PlanSituation s;
  for (const R& r : setup.ranges) {
    RangeItem range;
    range.id = r.id;
    range.start = r.start;
    range.pos = r.pos;
    range.end = r.end;
    range.url = Url(r.mirror);
    range.status = r.status;
    range.speed = r.speed;
    // Creation and last data share one tick, so a range's age and its silence are counted from the
    // same moment.
    range.lastDataTick = range.createTick = r.lastData;
    // Only presence matters here. A non-null transfer tells the planner the range's transfer still
    // runs, and that holds back verification even for a stopped range.
    range.transfer = r.live ? &g_liveTransfer : nullptr;
    range.transferResult = r.result;
    // An ended range's transfer ended at its last data.
    if (!r.live) range.endTick = r.lastData;
    s.ranges[r.id] = range;
  }
  s.fileSize = setup.fileSize;
  s.bytesWritten = setup.written;
  s.initialRanges = setup.initial;
  s.haveFallback = setup.fallback;
  // The fallback URL is filled in only when haveFallback is set.
  s.fallbackUrl = setup.fallback ? Url("F") : "";
  s.repairRequested = setup.repairRequested;
  s.repairPasses = setup.repairPasses;
  s.now = setup.now;
  for (const char* mirror : setup.mirrors) s.mirrors.push_back(Url(mirror));
  // Each block found bad earlier gets its ruled-out mirrors as URLs; fault actions print them back
  // as out=.
  for (const auto& entry : setup.ruledOut) {
    for (const char* mirror : entry.second) s.blockFaults[entry.first].ruledOut.insert(Url(mirror));
  }
  return s;
}

// Joins the letters in the set's order, which is URL text order. An empty set prints "-".
std::string Letters(const std::set<std::string>& urls) {
  std::string text;
  for (const std::string& url : urls) text += (text.empty() ? "" : ",") + Letter(url);
  return text.empty() ? "-" : text;
}

// One action as a short text: "start 4 from 0 300-999 B", "change 0 end=999
// status=4", "fallback a.example kind=2", "fail dispatch 16 curl=28 A", ...
std::string Describe(const PlanAction& a, const PlanSituation& before) {
  using K = PlanAction::Kind;
  // Each kind prints only the fields its rows compare, so a field left out here is never checked
  // by the tables.
  switch (a.kind) {
    case K::kChangeRange:
      return "change " + std::to_string(a.id) + " end=" + std::to_string(a.end) +
             " status=" + std::to_string(a.status);
    case K::kStartRange: {
      // A repair start has no origin range. Every other start names the range it continues or
      // splits.
      const std::string what = a.repair ? "repair" : "from " + std::to_string(a.id);
      return "start " + what + " " + std::to_string(a.start) + "-" + std::to_string(a.end) + " " +
             Letter(a.url);
    }
    // With a record, the host of the range that led to the fallback is printed ("-" when there is
    // none), followed by its kind. In these tables kind 0 follows a bad block, 1 a stall, 2 a
    // failed range and 3 a split. Without a record, only the fallback flag was set.
    case K::kUseFallback:
      return a.hasRecord ? "fallback " + (a.record.host.empty() ? "-" : a.record.host) +
                               " kind=" + std::to_string(a.record.kind)
                         : "fallback flag";
    case K::kRepairNoMirror:
      return "repair-no-mirror " + std::to_string(a.start) + "-" + std::to_string(a.end);
    case K::kBlockFault:
      return "fault " + std::to_string(a.block) + " out=" + Letters(a.fault.ruledOut) +
             " suspects=" + Letters(a.fault.suspects);
    // The run's error prints as a number (16, 19, 21 and 14 in these tables). Only dispatch
    // failures add the transfer result, the mirror whose range failed and that range's id.
    case K::kFail: {
      const char* why = a.failure == PlanAction::Failure::kDispatch       ? "dispatch"
                        : a.failure == PlanAction::Failure::kVerification ? "verification"
                                                                          : "disk";
      std::string text =
          std::string("fail ") + why + " " + std::to_string(static_cast<int>(a.error));
      if (a.failure == PlanAction::Failure::kDispatch)
        text += " curl=" + std::to_string(a.curlError) + " " + Letter(a.failLink) +
                " id=" + std::to_string(a.id);
      return text;
    }
    case K::kNetworkWait: {
      const char* news = a.waitNews == PlanAction::WaitNews::kBegins       ? "begins"
                         : a.waitNews == PlanAction::WaitNews::kUnanswered ? "unanswered"
                                                                           : "back";
      // "(over)" marks an action whose wait is no longer waiting, whether it ended by an answer or
      // by the limit.
      return std::string("wait ") + news + (a.wait.waiting ? "" : " (over)");
    }
    case K::kAskMirror:
      return "ask " + Letter(a.url);
    // Kinds without fields of their own, such as verify, finish and repair-pass, print by name.
    default:
      (void)before;
      return PlanActionKindName(a.kind);
  }
}

// The texts come out in action order and the tables compare them whole, so order matters.
std::vector<std::string> Describe(const std::vector<PlanAction>& actions,
                                  const PlanSituation& before) {
  std::vector<std::string> texts;
  for (const PlanAction& a : actions) texts.push_back(Describe(a, before));
  return texts;
}

struct DispatchRow {
  const char* name;
  Scene setup;
  std::vector<std::string> expected;
};

// In the action texts, running prints as 0, stopped by the dispatcher as 1 and replaced as 4. The
// stall rows, the failure rows and ActionsLeaveTheTableTheEngineWillHave tie these statuses to
// those changes.
constexpr int32_t kRun = E_Status_Runing;
constexpr int32_t kStop = E_Status_StopByDispatch;
constexpr int32_t kFail = E_Status_Fail;
constexpr int32_t kDone = E_Status_Succeed;
constexpr int32_t kGone = E_Status_Replaced;

// Each row builds one planner on its scene and compares the texts of a single DispatchPass. A
// failed range is replaced (status 4) and continued from its position. A stalled running range is
// stopped (status 1) with its end moved to its position. A finished range frees a mirror that
// splits the running range with most left, but only while fewer ranges run than at the start.
TEST(RangePlannerTest, DispatchPassTable) {
  const std::string fallbackHost = site::kFallbackMatchCdn;
  // clang-format off
  const DispatchRow rows[] = {
      // --- failed ranges
      {"a failed range goes on from its position on the fastest other mirror",
       {{Ended(0, 0, 300, 999, "A", kFail, 0, 56), Live(1, 1000, 1500, 1999, "B", 500),
         Live(2, 2000, 2100, 2999, "C", 900)}},
       {"change 0 end=999 status=4", "start from 0 300-999 C"}},
      {"of equal speeds the first in id order wins; speed 0 never does",
       {{Ended(0, 0, 300, 999, "A", kFail), Live(1, 1000, 1000, 1999, "C", 0),
         Live(2, 2000, 2100, 2999, "B", 700), Live(3, 3000, 3100, 3999, "C", 700)}},
       {"change 0 end=999 status=4", "start from 0 300-999 B"}},
      {"failed and replaced ranges lend no mirror; stopped and finished ones do",
       {{Ended(0, 0, 300, 999, "A", kFail), Ended(1, 1000, 1200, 1999, "B", kFail, 5000, 56),
         Ended(2, 2000, 2200, 2999, "B", kGone, 5000), Ended(3, 3000, 4000, 3999, "C", kStop, 10),
         Live(4, 1200, 1300, 1999, "A", 9000)}, 4000000, 1000000, 4, false},
       {"change 0 end=999 status=4", "start from 0 300-999 C",
        "change 1 end=1999 status=4", "start from 1 1200-1999 A"}},
      {"no other mirror: the fallback, with a record of the failed range's host",
       {{Ended(0, 0, 300, 999, "A", kFail), Live(1, 1000, 1500, 1999, "A", 500)},
        4000000, 1000000, 2, true},
       {"fallback a.example kind=2", "change 0 end=999 status=4", "start from 0 300-999 F"}},
      {"a mirror whose latest range failed is down, though an earlier range of it finished fast",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "B", kDone, 800),
         Ended(2, 2000, 2100, 2999, "A", kFail, 0, 22), Ended(3, 3000, 3000, 3999, "B", kFail, 0, 22)}},
       {"fail dispatch 16 curl=22 A id=2"}},
      {"the same with network errors: nothing runs, so the run waits for the network and asks",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "B", kDone, 800),
         Ended(2, 2000, 2100, 2999, "A", kFail, 0, 7), Ended(3, 3000, 3000, 3999, "B", kFail, 0, 7)}},
       {"wait begins", "ask A"}},
      {"a range silent for the stall limit lends no speed",
       {{Ended(0, 0, 300, 999, "A", kFail), Live(1, 1000, 1500, 1999, "B", 900, 90000),
         Live(2, 2000, 2100, 2999, "C", 100)}},
       {"change 0 end=999 status=4", "start from 0 300-999 C", "change 1 end=1500 status=1",
        "start from 1 1500-1999 C"}},
      {"no other mirror and no fallback: the run fails (16) with the range's transfer result",
       {{Ended(0, 0, 300, 999, "A", kFail, 0, 22), Ended(1, 1000, 1200, 1999, "A", kFail, 0, 7)},
        4000000, 1000000, 2},
       {"fail dispatch 16 curl=22 A id=0"}},
      {"after a repair was scheduled the same failure is 19",
       {{Ended(0, 0, 300, 999, "A", kFail, 0, 23)}, 4000000, 1000000, 2, false, true},
       {"fail dispatch 19 curl=23 A id=0"}},
      {"a failed range on the fallback itself with no other mirror fails the run",
       {{Ended(0, 0, 300, 999, "F", kFail, 0, 22), Live(1, 1000, 1500, 1999, "F", 500)},
        4000000, 1000000, 2, true},
       {"fail dispatch 16 curl=22 F id=0"}},
      {"a network error with no mirror left while another transfer runs: the pass waits for it",
       {{Ended(0, 0, 300, 999, "F", kFail, 0, 18), Live(1, 1000, 1500, 1999, "F", 500)},
        4000000, 1000000, 2, true},
       {}},
      {"every network error counts (reset, cut, silent, refused, no name)",
       {{Ended(0, 0, 300, 999, "A", kFail, 0, 56), Ended(1, 1000, 1200, 1999, "A", kFail, 0, 6)},
        4000000, 1000000, 2},
       {"wait begins", "ask A"}},
      {"a failed range that holds all its bytes is complete; with nothing running, verify",
       {{Ended(0, 0, 1000, 999, "A", kFail, 800, 23), Ended(1, 1000, 2000, 1999, "A", kDone)},
        2000, 2000, 2},
       {"change 0 end=999 status=1", "verify"}},
      // --- running ranges: stalls
      {"a range without data for 6 s moves on from its position; its end becomes its position",
       {{Live(0, 0, 400, 999, "A", 100, 94000), Live(1, 1000, 1500, 1999, "B", 800)}},
       {"change 0 end=400 status=1", "start from 0 400-999 B"}},
      {"5999 ms is not a stall yet",
       {{Live(0, 0, 400, 999, "A", 100, 94001), Live(1, 1000, 1500, 1999, "B", 800)}},
       {}},
      {"the tick count's wrap does not hide a stall",
       {{Live(0, 0, 400, 999, "A", 100, 0xFFFFF000u), Live(1, 1000, 1500, 1999, "B", 800, 0x800)},
        4000000, 1000000, 4, false, false, 0, 0x1000},
       {"change 0 end=400 status=1", "start from 0 400-999 B"}},
      {"above 90 % of the file no stalled range is moved",
       {{Live(0, 0, 400, 999, "A", 100, 0), Live(1, 1000, 1500, 1999, "B", 800)},
        1000000, 910000},
       {}},
      {"exactly 90 % still moves it",
       {{Live(0, 0, 400, 999, "A", 100, 0), Live(1, 1000, 1500, 1999, "B", 800)},
        1000000, 900000},
       {"change 0 end=400 status=1", "start from 0 400-999 B"}},
      {"a stalled range on the fallback mirror is left alone",
       {{Live(0, 0, 400, 999, "F", 100, 0), Live(1, 1000, 1500, 1999, "B", 800)},
        4000000, 1000000, 4, true},
       {}},
      {"a stalled range with no other mirror takes the fallback (record kind 1)",
       {{Live(0, 0, 400, 999, "A", 100, 0), Live(1, 1000, 1500, 1999, "A", 800)},
        4000000, 1000000, 4, true},
       {"fallback a.example kind=1", "change 0 end=400 status=1", "start from 0 400-999 F"}},
      {"a stalled range with nowhere to go keeps waiting on its mirror",
       {{Live(0, 0, 400, 999, "A", 100, 0), Live(1, 1000, 1500, 1999, "A", 800)}},
       {}},
      {"a stalled range that is already full is only marked complete",
       {{Live(0, 0, 1000, 999, "A", 100, 0), Live(1, 1000, 1500, 1999, "B", 800)}},
       {"change 0 end=999 status=1"}},
      // --- finished ranges: splits
      {"a finished range splits the running range with most left (even rest: one byte shared)",
       {{Ended(0, 0, 1000000, 999999, "A", kDone, 900), Live(1, 1000000, 1000000, 2000000, "B", 500),
         Live(2, 2000001, 2500000, 2999999, "C", 700)}, 3000000, 1500000, 4},
       {"start from 1 1500000-2000000 A", "change 1 end=1500000 status=0"}},
      {"odd rest: two bytes shared",
       {{Ended(0, 0, 1000000, 999999, "A", kDone, 900), Live(1, 1000000, 1000000, 2000001, "B", 500)},
        3000000, 1500000, 4},
       {"start from 1 1500000-2000001 A", "change 1 end=1500001 status=0"}},
      {"less than 512000 bytes left: no split",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Live(1, 1000, 1000, 512999, "B", 500)},
        3000000, 1500000, 4},
       {}},
      {"512000 bytes left: split",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Live(1, 1000, 1000, 513000, "B", 500)},
        3000000, 1500000, 4},
       {"start from 1 257000-513000 A", "change 1 end=257000 status=0"}},
      {"as many running as at the start: no split",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Live(1, 1000, 1000, 2000000, "B", 500)},
        3000000, 1500000, 1},
       {}},
      {"the victim's mirror only: the fallback (record of the finished range's host, kind 3)",
       {{Ended(0, 0, 1000, 999, "A", kDone, 0), Live(1, 1000, 1000, 2000000, "B", 500)},
        3000000, 1500000, 4, true},
       {"fallback a.example kind=3", "start from 1 1000500-2000000 F",
        "change 1 end=1000500 status=0"}},
      {"the victim's mirror only and no fallback: the finished range's own mirror",
       {{Ended(0, 0, 1000, 999, "A", kDone, 0), Live(1, 1000, 1000, 2000000, "B", 500)},
        3000000, 1500000, 4},
       {"start from 1 1000500-2000000 A", "change 1 end=1000500 status=0"}},
      {"no split onto the finished range's own mirror once that mirror has failed",
       {{Ended(0, 0, 1000, 999, "A", kDone, 0), Live(1, 1000, 1000, 2000000, "B", 500),
         Ended(2, 2000001, 2000100, 2999999, "A", kFail, 0, 7)}, 3000000, 1500000, 4},
       {"change 2 end=2999999 status=4", "start from 2 2000100-2999999 B"}},
      {"a split piece goes to no mirror that wrote a bad block it covers",
       {{Ended(0, 0, 1048576, 1048575, "A", kDone, 100), Live(1, 1048576, 1048576, 3145727, "B", 50),
         Ended(2, 3145728, 4194304, 4194303, "C", kDone, 900)}, 4194304, 2097152, 2, false, false, 0,
        100000, {}, {{1, {"C"}}}},
       {"start from 1 2097151-3145727 A", "change 1 end=2097152 status=0"}},
      {"a failed range's rest goes to no mirror that wrote a bad block in it",
       {{Ended(0, 1048576, 1200000, 2097151, "A", kFail, 0, 56), Live(1, 2097152, 2200000, 3145727, "B", 100),
         Live(2, 3145728, 3200000, 4194303, "C", 900)}, 4194304, 2097152, 3, false, false, 0,
        100000, {}, {{1, {"C"}}}},
       {"change 0 end=2097151 status=4", "start from 0 1200000-2097151 B"}},
      {"a pass sees its own splits: the shortened victim ties with the new piece, the first wins",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "C", kDone, 100),
         Live(2, 2000, 2000, 4001999, "B", 500)}, 5000000, 1500000, 4},
       {"start from 2 2001999-4001999 A", "change 2 end=2002000 status=0",
        "start from 2 1002000-2002000 A", "change 2 end=1002000 status=0"}},
      {"a fallback chosen as the fastest other mirror sets the flag only",
       {{Ended(0, 0, 300, 999, "A", kFail), Live(1, 1000, 1500, 1999, "F", 800)},
        4000000, 1000000, 2, true},
       {"fallback flag", "change 0 end=999 status=4", "start from 0 300-999 F"}},
      {"stopped, replaced and finished ranges alone: verify",
       {{Ended(0, 0, 400, 400, "A", kStop), Ended(1, 400, 1000, 999, "B", kDone),
         Ended(2, 0, 300, 999, "A", kGone)}, 1000, 1000, 2},
       {"verify"}},
      {"a stopped range whose transfer has not yet ended holds the verification back",
       {{R{0, 0, 400, 400, "A", kStop, 0, 0, true, 0}, Ended(1, 400, 1000, 999, "B", kDone)},
        1000, 1000, 2},
       {}},
  };
  // clang-format on
  for (const DispatchRow& row : rows) {
    // Stall rows use the default clock of 100000. A last-data tick of 94000 is 6000 ms of silence
    // and counts as a stall; 94001 (5999 ms) does not. With the clock at 0x1000 and last data at
    // 0xFFFFF000, the unsigned difference is 0x2000, 8192 ms, so the wrap still shows the stall.
    // The 90 % rule compares bytes written to the file size: 910000 of 1000000 leaves the range
    // alone, while exactly 900000 moves it.
    SCOPED_TRACE(row.name);
    // The split victim is the running range with the most left, end minus position. With position
    // 1000000 and end 2000000, the new piece takes 1500000-2000000 and the victim ends at 1500000,
    // one shared byte. With end 2000001 the victim ends at 1500001, two shared bytes. At position
    // 1000, end 513000 leaves 512000 and splits at 257000, while end 512999 leaves 511999 and
    // stays whole.
    const PlanSituation situation = Situation(row.setup);
    // Ranges at speed 0, failed or replaced ranges, ranges silent past the stall limit, and
    // mirrors whose latest range failed lend no mirror. Among the rest the fastest wins, and ties
    // go to the lowest id. When nothing else is left the fallback is used, with a plain flag when
    // it was itself the fastest. A stall on the fallback, or one with nowhere to go, stays where
    // it is.
    RangePlanner planner(situation);
    // Failures print 16, or 19 once a repair was requested, with the failed range's transfer
    // result, mirror and id. Results the rows treat as network errors (7, 56, 6, 18) instead begin
    // a wait and ask a mirror, or give nothing while another transfer still runs. A failed range
    // whose bytes are all there is marked stopped, and with nothing running the pass verifies.
    EXPECT_EQ(Describe(planner.DispatchPass(), situation), row.expected);
  }
}

// passes counts dispatcher passes up to the one giving a failure; added counts the ranges the
// planner created, the table's growth.
struct EndlessRow {
  const char* name;
  Scene setup;
  int32_t passes;  // dispatcher passes until the run fails
  size_t added;    // ranges started until then
  std::string failure;
};

// Mirrors that delivered and then died: every range the dispatcher starts
// fails at once (connection refused), and its next pass sees that. Applied
// for up to 50 passes, the run waits for the network within a pass of the
// last mirror found failing, adds no range while it waits, and fails once
// no mirror has answered for the wait's limit (60 s: 30 passes later).
TEST(RangePlannerTest, EveryRangeThatStartsFailsAtOnceTheRunStillEnds) {
  // clang-format off
  const EndlessRow rows[] = {
      {"two mirrors that each finished a range, then died mid-range",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "B", kDone, 800),
         Ended(2, 2000, 2100, 2999, "A", kFail, 0, 56), Ended(3, 3000, 3050, 3999, "B", kFail, 0, 56)},
        4000, 2150, 4},
       31, 0, "fail dispatch 16 curl=56 A id=2"},
      {"the same where each died with a finished range as its latest",
       {{Ended(0, 2000, 2100, 2999, "A", kFail, 0, 56), Ended(1, 3000, 3050, 3999, "B", kFail, 0, 56),
         Ended(2, 0, 1000, 999, "A", kDone, 900), Ended(3, 1000, 2000, 1999, "B", kDone, 800)},
        4000, 2150, 4},
       32, 2, "fail dispatch 16 curl=7 B id=4"},
      {"a fallback that fails as well is tried once",
       {{Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "B", kDone, 800),
         Ended(2, 2000, 2100, 2999, "A", kFail, 0, 56), Ended(3, 3000, 3050, 3999, "B", kFail, 0, 56)},
        4000, 2150, 4, true},
       32, 2, "fail dispatch 16 curl=7 F id=4"},
  };
  // clang-format on
  for (const EndlessRow& row : rows) {
    SCOPED_TRACE(row.name);
    PlanSituation situation = Situation(row.setup);
    const size_t before = situation.ranges.size();
    int32_t passes = 0;
    std::string failure;
    // The cap of 50 ends the loop for a planner that never fails; that then shows as a wrong pass
    // count rather than a hang.
    while (passes < 50 && failure.empty()) {
      ++passes;
      RangePlanner planner(situation);
      std::string asked;
      // Only the failure text and the mirror asked are kept; the planner has already applied its
      // other actions to its own situation.
      for (const PlanAction& a : planner.DispatchPass()) {
        if (a.kind == PlanAction::Kind::kFail) failure = Describe(a, situation);
        if (a.kind == PlanAction::Kind::kAskMirror) asked = a.url;
      }
      // The network is gone: no mirror answers the wait's question.
      if (!asked.empty()) {
        // The network stays gone, so the answer is always no.
        for (const PlanAction& a : planner.AfterNetworkQuestion(asked, false)) {
          if (a.kind == PlanAction::Kind::kFail) failure = Describe(a, situation);
        }
      }
      // The next pass continues from the planner's table, including any ranges it started.
      situation = planner.Situation();
      // Every range started in this pass fails before the next one.
      for (auto& entry : situation.ranges) {
        RangeItem& range = entry.second;
        if (range.status != E_Status_Runing) continue;
        range.status = E_Status_Fail;
        range.transfer = nullptr;
        range.transferResult = 7;
      }
      // The clock moves one dispatcher period per pass, so the wait's 60 s limit is reached only
      // after many passes.
      situation.now += kDispatchPeriodMs;
    }
    // In the first row both mirrors' latest ranges failed, so the wait begins at once and nothing
    // is added. In the other rows the latest range of each mirror had finished, so the first pass
    // restarts both failed ranges as ids 4 and 5. Those fail with 7 before the next pass, and the
    // final failure names range 4.
    EXPECT_EQ(failure, row.failure) << "after " << passes << " passes";
    EXPECT_EQ(passes, row.passes);
    EXPECT_EQ(situation.ranges.size() - before, row.added);
  }
}

// The wait for the network as a sequence of steps on one situation: each
// step is a dispatcher pass or the answer to the wait's question, at a tick,
// with the actions it must give.
struct WaitStep {
  const char* name;
  uint32_t at;           // the clock at this step
  const char* answerer;  // "" a dispatcher pass; else the mirror asked, answering or not
  bool answered;
  uint64_t written;  // bytes written by then
  std::vector<std::string> expected;
};

// The steps share one situation; each starts from the table the previous step's planner left.
struct WaitRow {
  const char* name;
  std::vector<R> ranges;
  std::vector<WaitStep> steps;
};

// An ended range with speed 0 whose last data, and so its end tick, is at the tick at.
R FailedAt(int32_t id, int64_t start, int64_t pos, int64_t end, const char* mirror, int32_t status,
           int32_t result, uint32_t at) {
  R r = Ended(id, start, pos, end, mirror, status, 0, result);
  r.lastData = at;
  return r;
}

TEST(RangePlannerTest, NetworkWaitSequences) {
  // t0 is the Scene's default clock. In the outage, A's and B's ranges failed 500 and 400 ms
  // before t0, and range 2 had finished on A.
  constexpr uint32_t t0 = 100000;
  // Both mirrors went away at once: each range failed with a network error.
  const std::vector<R> outage = {FailedAt(0, 0, 300, 999, "A", kFail, 7, t0 - 500),
                                 FailedAt(1, 1000, 1400, 1999, "B", kFail, 56, t0 - 400),
                                 Ended(2, 2000, 3000, 2999, "A", kDone, 900)};
  // The first pass after every mirror failed begins the wait and asks the run's first mirror, A,
  // in the same pass.
  const std::vector<std::string> begins = {"wait begins", "ask A"};
  // When the wait ends, each failed range is replaced by one running from its position on its own
  // mirror: 0 at 300-999 on A and 1 at 1400-1999 on B, under the next ids, 3 and 4.
  const std::vector<std::string> goesOn = {"wait back (over)", "change 0 end=999 status=4",
                                           "start from 0 300-999 A", "change 1 end=1999 status=4",
                                           "start from 1 1400-1999 B"};
  // clang-format off
  const WaitRow rows[] = {
      {"the network comes back: every failed range goes on from its position on its own mirror",
       outage,
       {{"every mirror failed: the run waits and asks the first mirror at once", t0, "", false, 0,
         begins},
        {"no answer: the wait is confirmed", t0, "A", false, 0, {"wait unanswered"}},
        {"a pass while waiting moves nothing; it asks the next mirror", t0 + 2000, "", false, 0,
         {"ask B"}},
        {"then the first one again", t0 + 4000, "", false, 0, {"ask A"}},
        {"an answer ends the wait", t0 + 4100, "A", true, 0, goesOn},
        {"the next pass is an ordinary one", t0 + 6000, "", false, 0, {}}}},
      {"no mirror answers for 60 s: the run fails as when a failed range has no mirror left",
       outage,
       {{"begins", t0, "", false, 0, begins},
        {"unanswered", t0, "A", false, 0, {"wait unanswered"}},
        {"59.9 s: still asking", t0 + 59900, "", false, 0, {"ask B"}},
        {"unanswered at 60 s: the run fails with the range that began the wait", t0 + 60000, "B",
         false, 0, {"wait unanswered", "wait unanswered (over)", "fail dispatch 16 curl=7 A id=0"}}}},
      {"a pass at the limit fails the run as well",
       outage,
       {{"begins", t0, "", false, 0, begins},
        {"unanswered", t0, "A", false, 0, {"wait unanswered"}},
        {"60 s", t0 + 60000, "", false, 0,
         {"wait unanswered (over)", "fail dispatch 16 curl=7 A id=0"}}}},
      {"answered at once twice without progress: the mirrors are there, their transfers fail",
       outage,
       {{"begins", t0, "", false, 0, begins},
        {"answered at once: a short drop, ridden out once", t0, "A", true, 0, goesOn},
        {"the ranges fail again at once (ranges 3 and 4)", t0 + 2000, "", false, 100, {}},
        {"every mirror failed again", t0 + 4000, "", false, 100, begins},
        {"answered at once again: the run fails as it would without the wait", t0 + 4000, "A",
         true, 100, {"wait unanswered (over)", "fail dispatch 16 curl=56 A id=3"}}}},
      {"answered at once again after 4 MiB written since: a new drop, ridden out",
       outage,
       {{"begins", t0, "", false, 0, begins},
        {"answered at once", t0, "A", true, 0, goesOn},
        {"the ranges fail again at once", t0 + 2000, "", false, 4194304, {}},
        {"every mirror failed again", t0 + 4000, "", false, 4194304, begins},
        {"answered at once again", t0 + 4000, "A", true, 4194304,
         {"wait back (over)", "change 3 end=999 status=4", "start from 3 300-999 A",
          "change 4 end=1999 status=4", "start from 4 1400-1999 B"}}}},
      {"a failure that is not the network's (22) fails the run at once",
       {FailedAt(0, 0, 300, 999, "A", kFail, 22, t0 - 500),
        FailedAt(1, 1000, 1400, 1999, "B", kFail, 7, t0 - 400)},
       {{"fails", t0, "", false, 0, {"fail dispatch 16 curl=22 A id=0"}}}},
      {"a mirror that failed before the outage stays out; one the outage took is forgiven",
       // C failed long before (a bad mirror while the others worked); its
       // range went on at A. B's range moved to A when B went away.
       {FailedAt(0, 0, 300, 999, "C", kGone, 56, 20000),
        FailedAt(1, 1000, 1400, 1999, "B", kGone, 56, t0 - 3000),
        FailedAt(2, 300, 600, 999, "A", kFail, 7, t0 - 500),
        FailedAt(3, 1400, 1500, 1999, "A", kFail, 7, t0 - 400)},
       {{"begins: the mirrors are asked in the order of the run", t0, "", false, 0,
         {"wait begins", "ask C"}},
        {"unanswered", t0, "C", false, 0, {"wait unanswered"}},
        {"asks on through every mirror of the run", t0 + 2000, "", false, 0, {"ask B"}},
        {"B answers: A and B share the ranges, C gets none", t0 + 2100, "B", true, 0,
         {"wait back (over)", "change 2 end=999 status=4", "start from 2 600-999 A",
          "change 3 end=1999 status=4", "start from 3 1500-1999 B"}}}},
  };
  // clang-format on
  for (const WaitRow& row : rows) {
    // Unanswered questions confirm the wait, and passes while waiting ask A and B in turn. At t0 +
    // 60000 with no answer, the run fails naming range 0, which began the wait, with its result 7.
    // Answered at once twice with only 100 bytes written between, the run fails as it would
    // without the wait, naming range 3 and its 56. With 4194304 bytes written since, the second
    // drop is ridden out too.
    SCOPED_TRACE(row.name);
    Scene setup;
    setup.ranges = row.ranges;
    // Two initial ranges, not the Scene default of four.
    setup.initial = 2;
    setup.now = t0;
    PlanSituation situation = Situation(setup);
    for (const WaitStep& step : row.steps) {
      SCOPED_TRACE(step.name);
      // The clock and bytes written come from the step and override what the last planner left, so
      // each row controls time and progress.
      situation.now = step.at;
      situation.bytesWritten = step.written;
      RangePlanner planner(situation);
      // An empty answerer is a dispatcher pass; a letter is the answer, yes or no, to the question
      // about that mirror.
      const std::vector<PlanAction> actions =
          *step.answerer == '\0' ? planner.DispatchPass()
                                 : planner.AfterNetworkQuestion(Url(step.answerer), step.answered);
      EXPECT_EQ(Describe(actions, situation), step.expected);
      situation = planner.Situation();
      // What a pass started fails at once, as the first ranges did.
      if (std::string(step.name).find("fail again") != std::string::npos) {
        for (auto& entry : situation.ranges) {
          if (entry.second.status != E_Status_Runing) continue;
          entry.second.status = E_Status_Fail;
          entry.second.transfer = nullptr;
          entry.second.transferResult = 56;
          entry.second.endTick = step.at;
        }
      }
    }
  }
}

// A stalled range's last speed stays with it but no longer ranks its mirror.
TEST(RangePlannerTest, AStalledRangeStoppedByThePassLendsNoSpeed) {
  Scene setup;
  // A has been silent for 10000 ms at the default clock of 100000, which is a stall; B is the only
  // other mirror.
  setup.ranges = {Live(0, 0, 400, 999, "A", 900, 90000), Live(1, 1000, 1500, 1999, "B", 100)};
  RangePlanner planner(Situation(setup));
  planner.DispatchPass();
  // The pass stops A and leaves its speed at 0. With B avoided, no range has any speed left, so
  // BestUrl finds nothing.
  EXPECT_EQ(planner.Situation().ranges.at(0).status, E_Status_StopByDispatch);
  EXPECT_EQ(planner.Situation().ranges.at(0).speed, 0u);
  std::vector<PlanAction> actions;
  const std::string avoidB = Url("B");
  EXPECT_EQ(planner.BestUrl(&avoidB, actions), "");
}

// The planner's table after its actions is the table the engine gets by
// applying them: new ranges under the next ids, copied from their origin.
TEST(RangePlannerTest, ActionsLeaveTheTableTheEngineWillHave) {
  Scene setup;
  // Range 0 failed on A at 300 while B runs, so the pass replaces range 0 and starts range 2 on B
  // over 300-999.
  setup.ranges = {Ended(0, 0, 300, 999, "A", kFail, 0, 56), Live(1, 1000, 1500, 1999, "B", 800)};
  RangePlanner planner(Situation(setup));
  const std::vector<PlanAction> actions = planner.DispatchPass();
  const RangeTable& after = planner.Situation().ranges;
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after.at(0).status, E_Status_Replaced);
  const RangeItem& added = after.at(2);
  // The new range takes the next id after the highest in the table, 2.
  EXPECT_EQ(added.id, 2);
  EXPECT_EQ(added.start, 300);
  EXPECT_EQ(added.pos, 300);
  EXPECT_EQ(added.end, 999);
  EXPECT_EQ(added.url, Url("B"));
  EXPECT_EQ(added.status, E_Status_Runing);
  // A new range starts with no speed and no transfer result, and its ticks are set to the
  // situation's clock.
  EXPECT_EQ(added.speed, 0u);
  EXPECT_EQ(added.transferResult, 0);
  EXPECT_EQ(added.lastDataTick, setup.now);
  EXPECT_EQ(added.createTick, setup.now);
  EXPECT_TRUE(RangePlanner::IsActive(added));

  // Applying the actions to a copy of the original table the way the engine
  // does gives the same ranges.
  PlanState engineState;
  engineState.ranges = Situation(setup).ranges;
  for (const PlanAction& a : actions) engineState.Apply(a, setup.now);
  const RangeTable& applied = engineState.ranges;
  ASSERT_EQ(applied.size(), after.size());
  for (const auto& entry : after) {
    const RangeItem& mine = applied.at(entry.first);
    EXPECT_EQ(mine.start, entry.second.start) << entry.first;
    EXPECT_EQ(mine.pos, entry.second.pos) << entry.first;
    EXPECT_EQ(mine.end, entry.second.end) << entry.first;
    EXPECT_EQ(mine.url, entry.second.url) << entry.first;
    EXPECT_EQ(mine.status, entry.second.status) << entry.first;
  }
}

// good holds one flag per block, true for a block that verified. repair and last go to
// AfterVerification unchanged.
struct VerifyRow {
  const char* name;
  Scene setup;
  VerificationResult::Kind kind;
  std::vector<bool> good;
  bool repair;
  bool last;
  std::vector<std::string> expected;
};

// Blocks are 1 MiB, so a file of 3 MiB + 1000 bytes has four, the last only 1000 bytes long; b3
// runs from 3145728 to 3146727. In done, range 0 covers blocks 0 and 1 on A and range 1 covers
// blocks 2 and 3 on B; in oneMirror both ranges are on A.
TEST(RangePlannerTest, VerificationEndTable) {
  using V = VerificationResult::Kind;
  constexpr int64_t kMiB = 1048576;
  const int64_t size = 3 * kMiB + 1000;
  // Four blocks; ranges 0 (A) and 1 (B) cover the file, both ended.
  const std::vector<R> done = {Ended(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", kDone, 900),
                               Ended(1, 2 * kMiB, size, size - 1, "B", kDone, 500)};
  const std::vector<R> oneMirror = {Ended(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", kDone, 900),
                                    Ended(1, 2 * kMiB, size, size - 1, "A", kDone, 500)};
  // Copies the shared table and adds one range to it.
  auto with = [](std::vector<R> ranges, R more) {
    ranges.push_back(more);
    return ranges;
  };
  const uint64_t usize = static_cast<uint64_t>(size);
  const std::string b1 = std::to_string(kMiB) + "-" + std::to_string(2 * kMiB - 1);
  const std::string b3 = std::to_string(3 * kMiB) + "-" + std::to_string(size - 1);
  // clang-format off
  const VerifyRow rows[] = {
      {"verified: finish", {done, usize, usize, 2}, V::kVerified, {}, true, false, {"finish"}},
      {"verified as the last word: finish", {done, usize, usize, 2}, V::kVerified, {}, false, true,
       {"finish"}},
      {"a bad block is fetched again from the fastest mirror other than its range's",
       {done, usize, usize, 2}, V::kBadBlocks, {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "start repair " + b1 + " B", "repair-pass"}},
      {"a bad last block ends at the file's last byte",
       {done, usize, usize, 2}, V::kBadBlocks, {true, true, true, false}, true, false,
       {"fault 3 out=B suspects=-", "start repair " + b3 + " A", "repair-pass"}},
      {"every bad block gets its range in one pass",
       {done, usize, usize, 2}, V::kBadBlocks, {false, true, true, false}, true, false,
       {"fault 0 out=A suspects=-", "start repair 0-" + std::to_string(kMiB - 1) + " B",
        "fault 3 out=B suspects=-", "start repair " + b3 + " A", "repair-pass"}},
      {"no other mirror: the fallback, recorded with the covering range's host (kind 0)",
       {oneMirror, usize, usize, 2, true}, V::kBadBlocks, {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "fallback a.example kind=0", "start repair " + b1 + " F",
        "repair-pass"}},
      {"the only mirror wrote the bad block: no mirror is left, the run fails at once (21)",
       {oneMirror, usize, usize, 2}, V::kBadBlocks, {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "fail verification 21"}},
      {"the same while a failed range that holds all its bytes waits",
       {with(oneMirror, Ended(2, 0, 2 * kMiB, 2 * kMiB - 1, "A", kFail, 0, 23)), usize, usize, 2},
       V::kBadBlocks, {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "fail verification 21"}},
      {"a mirror is left but none to ask now, nothing runs: the run fails (21)",
       {oneMirror, usize, usize, 2, false, false, 0, 100000, {"A", "B"}}, V::kBadBlocks,
       {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "repair-no-mirror " + b1, "repair-pass",
        "fail verification 21"}},
      {"a failed range with bytes missing is left to the dispatcher",
       {with(oneMirror, Ended(2, 0, 5000, 2 * kMiB - 1, "A", kFail, 0, 56)), usize, usize, 2,
        false, false, 0, 100000, {"A", "B"}},
       V::kBadBlocks, {true, false, true, true}, true, false,
       {"fault 1 out=A suspects=-", "repair-no-mirror " + b1, "repair-pass"}},
      {"a failed range whose missing bytes this pass repairs is stopped, not moved again",
       {{Ended(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", kDone, 900),
         Ended(1, 2 * kMiB, 2 * kMiB + 5000, size - 1, "B", kFail, 0, 56)}, usize, usize, 2},
       V::kBadBlocks, {true, true, false, false}, true, false,
       {"start repair " + std::to_string(2 * kMiB) + "-" + std::to_string(3 * kMiB - 1) + " A",
        "start repair " + b3 + " A", "change 1 end=" + std::to_string(size - 1) + " status=1",
        "repair-pass"}},
      {"the same when its first missing block verified (written by another range)",
       {{Ended(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", kDone, 900),
         Ended(1, 2 * kMiB, 2 * kMiB + 5000, size - 1, "B", kFail, 0, 56)}, usize, usize, 2},
       V::kBadBlocks, {true, true, true, false}, true, false,
       {"start repair " + b3 + " A", "change 1 end=" + std::to_string(size - 1) + " status=1",
        "repair-pass"}},
      {"a block short of bytes (its range failed) blames nobody: its neighbour's mirror repairs it",
       {{Ended(0, 0, 0, 1051661, "A", kFail, 0, 23), Ended(1, 1051662, 2097152, 2097151, "B", kDone, 500)},
        2097152, 1045490, 2},
       V::kBadBlocks, {false, false}, true, false,
       {"start repair 0-1048575 B", "start repair 1048576-2097151 B",
        "change 0 end=1051661 status=1", "repair-pass"}},
      {"a span no range covers: any mirror, and a fallback record without host",
       {{Ended(0, 0, 1000, 999, "A", kDone, 0)}, usize, usize, 2, true}, V::kBadBlocks,
       {true, false, true, true}, true, false,
       {"fallback - kind=0", "start repair " + b1 + " F", "repair-pass"}},
      {"repair passes spent: no more repairs, the run fails",
       {done, usize, usize, 2, false, true, kMaxRepairPasses}, V::kBadBlocks,
       {true, false, true, true}, true, false, {"fail verification 21"}},
      {"the dispatcher's last word schedules no repair",
       {done, usize, usize, 2}, V::kBadBlocks, {true, false, true, true}, false, true,
       {"fail verification 21"}},
      {"wrong length (or no file), nothing runs: fail",
       {done, usize, usize, 2}, V::kWrongLength, {}, true, false, {"fail verification 21"}},
      {"wrong length while a transfer runs: wait for it",
       {with(done, Live(2, 0, 10, 999, "B")), usize, usize, 2}, V::kWrongLength, {}, true, false,
       {}},
      {"an unreadable file is no success",
       {done, usize, usize, 2}, V::kUnreadable, {}, true, false, {"fail verification 21"}},
      {"bytes lost on their way to the disk fail the run as the disk's fault",
       {done, usize, usize, 2}, V::kFlushFailed, {}, true, false, {"fail disk 14"}},
      {"lost bytes fail also the last word",
       {done, usize, usize, 2}, V::kFlushFailed, {}, false, true, {"fail disk 14"}},
  };
  // clang-format on
  for (const VerifyRow& row : rows) {
    // A bad block rules out the mirror of its covering range and is repaired by the fastest other
    // mirror. With no such mirror the fallback is used, with a kind 0 record of that range's host;
    // with neither, the run fails with 21 at once. A block no range covers gets any mirror and a
    // record without a host. At kMaxRepairPasses, or with last true and repair false, no repair is
    // made and the run fails with 21; a failed flush gives the disk failure 14.
    SCOPED_TRACE(row.name);
    const PlanSituation situation = Situation(row.setup);
    RangePlanner planner(situation);
    VerificationResult result;
    result.kind = row.kind;
    result.goodBlocks = row.good;
    // In the row where range 0 failed at position 0 of 0-1051661, blocks 0 and 1 are short of
    // bytes and blame nobody. B, the neighbour's mirror, repairs both, and range 0 is stopped at
    // its end so the dispatcher does not move it again.
    EXPECT_EQ(Describe(planner.AfterVerification(result, row.repair, row.last), situation),
              row.expected);
  }
}

// A repair wave turns a later dispatch failure into 19 within the same plan.
TEST(RangePlannerTest, ARepairMarksTheRunForTheDispatcher) {
  // After one repair wave repairRequested is set and repairPasses is 1; this is what turns a later
  // dispatch failure from 16 into 19.
  Scene setup;
  setup.fileSize = 2000;
  setup.ranges = {Ended(0, 0, 1000, 999, "A", kDone, 900), Ended(1, 1000, 2000, 1999, "B", kDone)};
  RangePlanner planner(Situation(setup));
  VerificationResult result;
  result.kind = VerificationResult::Kind::kBadBlocks;
  result.goodBlocks = {false};
  planner.AfterVerification(result, true, false);
  EXPECT_TRUE(planner.Situation().repairRequested);
  EXPECT_EQ(planner.Situation().repairPasses, 1);
}

// blocks lists the indexes of the blocks found bad, in the order they were found.
struct FoundRow {
  const char* name;
  Scene setup;
  std::vector<size_t> blocks;
  std::vector<std::string> expected;
};

// Bad blocks found as they were written, while transfers still run.
TEST(RangePlannerTest, BlocksFoundBadWhileRangesRunTable) {
  // The same 1 MiB blocks as in the verification table; b0, b1 and b3 are their spans, the last
  // ending at byte 3146727.
  constexpr int64_t kMiB = 1048576;
  const int64_t size = 3 * kMiB + 1000;
  const uint64_t usize = static_cast<uint64_t>(size);
  // Range 0 (A) wrote blocks 0 and 1, range 1 (B) still runs in block 2.
  const std::vector<R> running = {Live(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", 900),
                                  Live(1, 2 * kMiB, 2 * kMiB + 10, size - 1, "B", 500)};
  const std::vector<R> oneMirror = {Live(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", 900),
                                    Live(1, 2 * kMiB, size, size - 1, "A", 500)};
  const std::string b0 = "0-" + std::to_string(kMiB - 1);
  const std::string b1 = std::to_string(kMiB) + "-" + std::to_string(2 * kMiB - 1);
  const std::string b3 = std::to_string(3 * kMiB) + "-" + std::to_string(size - 1);
  auto with = [](std::vector<R> ranges, R more) {
    ranges.push_back(more);
    return ranges;
  };
  // A's range was replaced at 1 MiB, and C's continuation wrote block 1 whole, so C alone wrote
  // it. Range 3 is a split piece on A that finished at speed 100.
  const std::vector<R> continued = {Ended(0, 0, kMiB, 2 * kMiB - 1, "A", kGone, 900, 18),
                                    Live(1, 2 * kMiB, 2 * kMiB + 10, 3 * kMiB - 1, "B", 500),
                                    Live(2, kMiB, 2 * kMiB, 2 * kMiB - 1, "C", 900),
                                    Ended(3, 3 * kMiB, size, size - 1, "A", kDone, 100)};
  // A running repair of block 1 on B. With C already ruled out for block 1, B joins the ruled-out
  // set when the block is found bad again.
  const R repairB = Live(4, kMiB, 2 * kMiB, 2 * kMiB - 1, "B", 500);
  const int64_t half = kMiB + kMiB / 2;
  // A stopped halfway through block 1 and C wrote the rest. Two writers make both of them suspects
  // instead of ruling either out.
  const std::vector<R> mixed = {Ended(0, 0, half, 2 * kMiB - 1, "A", kGone, 900, 18),
                                Live(1, 2 * kMiB, 2 * kMiB + 10, 3 * kMiB - 1, "B", 500),
                                Live(2, half, 2 * kMiB, 2 * kMiB - 1, "C", 900),
                                Ended(3, 3 * kMiB, size, size - 1, "A", kDone, 100)};
  // The same without B, so only writers are left. The fallback is used when there is one,
  // otherwise C, whose 900 is the fastest speed a writer still lends, since A's replaced range
  // lends none.
  const std::vector<R> mixedOnly = {Ended(0, 0, half, 2 * kMiB - 1, "A", kGone, 900, 18),
                                    Live(1, half, 2 * kMiB, 2 * kMiB - 1, "C", 900),
                                    Ended(2, 3 * kMiB, size, size - 1, "A", kDone, 100)};
  // clang-format off
  const FoundRow rows[] = {
      {"fetched again at once from the fastest mirror other than its writer's, no pass spent",
       {running, usize, 2 * kMiB, 2}, {1}, {"fault 1 out=A suspects=-", "start repair " + b1 + " B"}},
      {"several blocks: one repair each, in the order found",
       {running, usize, 2 * kMiB, 2}, {1, 0},
       {"fault 1 out=A suspects=-", "start repair " + b1 + " B", "fault 0 out=A suspects=-",
        "start repair " + b0 + " B"}},
      {"the last block ends at the file's last byte",
       {{Live(0, 0, 2 * kMiB, 2 * kMiB - 1, "A", 900), Live(1, 2 * kMiB, size, size - 1, "B", 500)},
        usize, usize, 2}, {3}, {"fault 3 out=B suspects=-", "start repair " + b3 + " A"}},
      {"no other mirror: the fallback, recorded with the covering range's host (kind 0)",
       {oneMirror, usize, usize, 2, true}, {1},
       {"fault 1 out=A suspects=-", "fallback a.example kind=0", "start repair " + b1 + " F"}},
      {"the only mirror wrote it: no mirror is left, the run fails at once though transfers run",
       {oneMirror, usize, usize, 2}, {1}, {"fault 1 out=A suspects=-", "fail verification 21"}},
      {"a mirror is left but none to ask now: nothing now, the verification at the end decides",
       {oneMirror, usize, usize, 2, false, false, 0, 100000, {"A", "C"}}, {1},
       {"fault 1 out=A suspects=-"}},
      {"a block past the file's end is no block", {running, usize, usize, 2}, {4}, {}},
      // A failed at 1 MiB; its continuation on C wrote block 1 whole. A split
      // piece of A's has finished since.
      {"the continuation's mirror wrote the block: not asked, though another range covers it",
       {continued, usize, usize, 4}, {1}, {"fault 1 out=C suspects=-", "start repair " + b1 + " B"}},
      {"a block bad again from its repair's mirror rules that mirror out as well",
       {with(continued, repairB), usize, usize, 4, false, false, 0, 100000, {}, {{1, {"C"}}}}, {1},
       {"fault 1 out=B,C suspects=-", "start repair " + b1 + " A"}},
      {"every mirror has written it bad: the run fails at once (21) though transfers run",
       {with(continued, repairB), usize, usize, 4, false, false, 0, 100000, {}, {{1, {"A", "C"}}}},
       {1}, {"fault 1 out=A,B,C suspects=-", "fail verification 21"}},
      {"a mirror that wrote another block bad ranks after every other",
       {continued, usize, usize, 4, false, false, 0, 100000, {}, {{0, {"B"}}}}, {1},
       {"fault 1 out=C suspects=-", "start repair " + b1 + " A"}},
      // A failed at 1.5 MiB: block 1 holds bytes of A and of C.
      {"of several writers none is asked while another mirror is left",
       {mixed, usize, usize, 4}, {1}, {"fault 1 out=- suspects=A,C", "start repair " + b1 + " B"}},
      {"only writers are left, the fallback first",
       {mixedOnly, usize, usize, 4, true}, {1},
       {"fault 1 out=- suspects=A,C", "fallback a.example kind=0", "start repair " + b1 + " F"}},
      {"only writers are left and no fallback: the fastest of them",
       {mixedOnly, usize, usize, 4}, {1}, {"fault 1 out=- suspects=A,C", "start repair " + b1 + " C"}},
  };
  // clang-format on
  for (const FoundRow& row : rows) {
    // RepairFoundBlocks never spends a repair pass; repairRequested is set exactly when some
    // repair range started. A block index past the last block gives no action.
    SCOPED_TRACE(row.name);
    const PlanSituation situation = Situation(row.setup);
    RangePlanner planner(situation);
    const std::vector<std::string> actions =
        Describe(planner.RepairFoundBlocks(row.blocks), situation);
    EXPECT_EQ(actions, row.expected);
    EXPECT_EQ(planner.Situation().repairPasses, 0);
    bool started = false;
    // rfind at position 0 is a prefix test.
    for (const std::string& action : actions) started = started || action.rfind("start", 0) == 0;
    EXPECT_EQ(planner.Situation().repairRequested, started);
  }
}

struct BestRow {
  const char* name;
  std::vector<R> ranges;
  const char* avoid;     // null: none
  const char* expected;  // "" none
};

// BestUrl looks at running, stopped and finished ranges, skipping failed and replaced ones, ranges
// at speed 0 and the avoided URL. It returns the fastest, the first in id order on a tie, or ""
// when none is left.
TEST(RangePlannerTest, BestUrlTable) {
  // clang-format off
  const BestRow rows[] = {
      {"fastest of running, stopped and finished", {Live(0, 0, 1, 9, "A", 10),
        Ended(1, 0, 1, 9, "B", kStop, 30), Ended(2, 0, 1, 9, "C", kDone, 20)}, nullptr, "B"},
      {"failed and replaced ranges are not asked", {Ended(0, 0, 1, 9, "A", kFail, 90),
        Ended(1, 0, 1, 9, "B", kGone, 80), Live(2, 0, 1, 9, "C", 5)}, nullptr, "C"},
      {"the avoided mirror is passed over", {Live(0, 0, 1, 9, "A", 90), Live(1, 0, 1, 9, "B", 5)},
       "A", "B"},
      {"every range at speed 0: none", {Live(0, 0, 1, 9, "A", 0), Live(1, 0, 1, 9, "B", 0)},
       nullptr, ""},
      {"only the avoided mirror moves: none", {Live(0, 0, 1, 9, "A", 50), Live(1, 0, 1, 9, "B", 0)},
       "A", ""},
      {"equal speeds: the first", {Live(0, 0, 1, 9, "C", 7), Live(1, 0, 1, 9, "B", 7)}, nullptr, "C"},
  };
  // clang-format on
  for (const BestRow& row : rows) {
    SCOPED_TRACE(row.name);
    Scene setup;
    setup.ranges = row.ranges;
    RangePlanner planner(Situation(setup));
    std::vector<PlanAction> actions;
    const std::string avoid = row.avoid != nullptr ? Url(row.avoid) : "";
    EXPECT_EQ(planner.BestUrl(row.avoid != nullptr ? &avoid : nullptr, actions), Url(row.expected));
    // None of these rows adds an action.
    EXPECT_TRUE(actions.empty());
  }
}

}  // namespace
