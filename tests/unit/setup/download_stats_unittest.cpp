/*
 * Tests BuildMirrorStats, which fills a DownloadOutcome from the surveyed mirrors, the used ones,
 * per-host size records and fallback records. Every surveyed mirror goes into allUrlInfo. Used
 * mirrors also go into usedUrlInfo with a download size and a list of switch reasons. The outcome
 * flags come from the fallback records of used hosts.
 */
#include "setup/download_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The consistent argument sets enabled, and the URL is built from the host.
MirrorRecord Mirror(const std::string& host, bool consistent, int32_t ping, bool notFull,
                    bool pingOk, int64_t expected, int64_t reported) {
  MirrorRecord mirror;
  mirror.url = "https://" + host + "/pkg.exe";
  mirror.host = host;
  mirror.enabled = consistent;
  mirror.pingTime = ping;
  mirror.notFull = notFull;
  mirror.pingOk = pingOk;
  mirror.expectedSize = expected;
  mirror.reportedSize = reported;
  return mirror;
}

const MirrorRecord kA = Mirror("a.example", true, 12, true, true, 5000000, 5000000);
// b is a disabled mirror whose ping failed and which reported no size (-1).
const MirrorRecord kB = Mirror("b.example", false, 300, false, false, 5000000, -1);
const MirrorRecord kC = Mirror("c.example", true, 40, true, true, 5000000, 5000000);

TEST(DownloadStatsTest, SwitchReasonsListEachWordOnceInRecordOrderWithTheFinalComma) {
  struct Case {
    std::vector<int32_t> kinds;  // fallback records of host a, in order
    const char* reason;
  };
  // Stall, failure, repair and split records read timeOut, fail, repair and success_new. Repeats
  // are dropped, first appearance sets the order, and each word ends with a comma.
  const Case cases[] = {
      {{}, ""},
      {{kFallbackForStall, kFallbackForFailure}, "timeOut,fail,"},
      {{kFallbackForFailure, kFallbackForStall, kFallbackForFailure}, "fail,timeOut,"},
      {{kFallbackForRepair, kFallbackForRepair}, "repair,"},
      {{kFallbackForSplit, kFallbackForRepair, kFallbackForStall, kFallbackForFailure},
       "success_new,repair,timeOut,fail,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<FallbackUseRecord> records;
    for (int32_t kind : c.kinds) records.push_back({"a.example", kind});
    DownloadOutcome outcome;
    BuildMirrorStats({kA}, {kA}, {}, records, outcome);
    ASSERT_EQ(outcome.usedUrlInfo.size(), 1u);
    EXPECT_EQ(outcome.usedUrlInfo[0].switchReason, c.reason);
  }
}

TEST(DownloadStatsTest, UsedMirrorsTakeTheirOwnSizeAndReasonsAndFlagsNameUsedMirrorsOnly) {
  const std::vector<UrlSizeRecord> sizes = {
      {"c.example", 300}, {"a.example", 1200}, {"a.example", 99}, {"cdn.example", 7}};
  const std::vector<FallbackUseRecord> records = {
      {"c.example", kFallbackForStall},
      {"b.example", kFallbackForRepair},  // b surveyed but not used: no flag
      {"a.example", kFallbackForFailure},
      {"A.EXAMPLE", kFallbackForSplit},  // hosts compare exactly
  };
  DownloadOutcome outcome;
  BuildMirrorStats({kA, kB, kC}, {kA, kC}, sizes, records, outcome);

  ASSERT_EQ(outcome.allUrlInfo.size(), 3u);
  EXPECT_EQ(outcome.allUrlInfo[1].host, "b.example");
  EXPECT_EQ(outcome.allUrlInfo[1].reportedSize, -1);
  // allUrlInfo carries no size and, as the next line shows, no reasons, even for the used mirror
  // a.
  EXPECT_EQ(outcome.allUrlInfo[1].downloadKB, 0);  // sizes only for used mirrors
  EXPECT_EQ(outcome.allUrlInfo[0].switchReason, "");
  ASSERT_EQ(outcome.usedUrlInfo.size(), 2u);
  EXPECT_EQ(outcome.usedUrlInfo[0].url, "https://a.example/pkg.exe");
  EXPECT_EQ(outcome.usedUrlInfo[0].downloadKB, 1200);  // the first record of its host
  EXPECT_EQ(outcome.usedUrlInfo[0].switchReason, "fail,");
  EXPECT_EQ(outcome.usedUrlInfo[1].downloadKB, 300);
  EXPECT_EQ(outcome.usedUrlInfo[1].switchReason, "timeOut,");
  // Flags follow only the records of used hosts, here c's stall and a's failure; b's repair and
  // the upper-case split are ignored.
  EXPECT_TRUE(outcome.fallbackFail);
  EXPECT_TRUE(outcome.fallbackTimeout);
  EXPECT_FALSE(outcome.fallbackRepair);
  EXPECT_FALSE(outcome.fallbackSuccess);
}

}  // namespace
