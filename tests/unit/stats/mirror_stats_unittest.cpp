#include "stats/mirror_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
const MirrorRecord kB = Mirror("b.example", false, 300, false, false, 5000000, -1);
const MirrorRecord kC = Mirror("c.example", true, 40, true, true, 5000000, 5000000);

TEST(MirrorStatsTest, SwitchReasonsListEachWordOnceInRecordOrderWithTheFinalComma) {
  struct Case {
    std::vector<int32_t> kinds;  // fallback records of host a, in order
    const char* reason;
  };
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

TEST(MirrorStatsTest, UsedMirrorsTakeTheirOwnSizeAndReasonsAndFlagsNameUsedMirrorsOnly) {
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
  EXPECT_EQ(outcome.allUrlInfo[1].downloadKB, 0);  // sizes only for used mirrors
  EXPECT_EQ(outcome.allUrlInfo[0].switchReason, "");
  ASSERT_EQ(outcome.usedUrlInfo.size(), 2u);
  EXPECT_EQ(outcome.usedUrlInfo[0].url, "https://a.example/pkg.exe");
  EXPECT_EQ(outcome.usedUrlInfo[0].downloadKB, 1200);  // the first record of its host
  EXPECT_EQ(outcome.usedUrlInfo[0].switchReason, "fail,");
  EXPECT_EQ(outcome.usedUrlInfo[1].downloadKB, 300);
  EXPECT_EQ(outcome.usedUrlInfo[1].switchReason, "timeOut,");
  EXPECT_TRUE(outcome.fallbackFail);
  EXPECT_TRUE(outcome.fallbackTimeout);
  EXPECT_FALSE(outcome.fallbackRepair);
  EXPECT_FALSE(outcome.fallbackSuccess);
}

TEST(MirrorStatsTest, ObjectsCarryTheFlagsAsIntegersNotNegated) {
  MirrorStat used;
  used.host = "b.example";
  used.sizeConsistent = false;
  used.pingTime = 300;
  used.notFull = true;
  used.pingOk = false;
  used.expectedSize = 5000000;
  used.reportedSize = -1;
  used.downloadKB = 0;
  used.switchReason = "timeOut,fail,";
  MirrorStat surveyed = used;
  surveyed.sizeConsistent = true;
  surveyed.pingOk = true;
  surveyed.notFull = false;
  surveyed.reportedSize = 2047;

  EXPECT_EQ(MirrorStatsArray({surveyed}, false).Print(),
            R"([{"invalid":1,"domain":"b.example","ping_time":300,"ping":1,"is_full":0,)"
            R"("cfg_file_size_kb":4882,"web_file_size_kb":1}])");
  EXPECT_EQ(MirrorStatsArray({used}, true).Print(),
            R"([{"invalid":0,"domain":"b.example","ping_time":300,"ping":0,"is_full":1,)"
            R"("cfg_file_size_kb":4882,"web_file_size_kb":0,"download_file_size_kb":0,)"
            R"("switch_amazon":"true","switch_amazon_reason":"timeOut,fail,"}])");
  used.switchReason.clear();
  used.downloadKB = 77;
  JsonDoc array = MirrorStatsArray({used, surveyed}, true);
  ASSERT_EQ(array.Size(), 2);
  std::string switched;
  int64_t kb = 0;
  EXPECT_TRUE(array.At(0).GetString("switch_amazon", switched));
  EXPECT_EQ(switched, "false");
  EXPECT_TRUE(array.At(0).GetInt64("download_file_size_kb", kb));
  EXPECT_EQ(kb, 77);
  EXPECT_EQ(MirrorStatsArray({}, true).Print(), "[]");
}

TEST(MirrorStatsTest, TextsKeepTheServicesFormatWithTheMissingComma) {
  MirrorStat full;
  full.host = "a.example";
  full.sizeConsistent = true;
  full.pingTime = 12;
  full.pingOk = true;
  full.notFull = false;  // full: the text says is_full-1
  full.downloadKB = 0;
  full.switchReason = "timeOut,fail,";
  MirrorStat open = full;
  open.host = "c.example";
  open.notFull = true;
  open.pingOk = false;
  open.sizeConsistent = false;
  open.pingTime = -1;
  open.downloadKB = 5;
  open.switchReason.clear();

  EXPECT_EQ(MirrorStatsText({full, open}, false),
            "(domain-a.example,invalid-1,ping_time-12,ping-1,is_full-1)"
            "(domain-c.example,invalid-0,ping_time--1,ping-0,is_full-0)");
  EXPECT_EQ(MirrorStatsText({full, open}, true),
            "(domain-a.example,invalid-1,ping_time-12,ping-1,is_full-1,download_size-1"
            "switch_amazon-1,switch_amazon_reason-timeOut,fail,)"
            "(domain-c.example,invalid-0,ping_time--1,ping-0,is_full-0,download_size-0"
            "switch_amazon-0,switch_amazon_reason-)");
  EXPECT_EQ(MirrorStatsText({}, true), "");
}

}  // namespace
