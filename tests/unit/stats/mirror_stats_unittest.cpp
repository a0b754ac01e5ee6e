/*
 * Checks how mirror measurements become report data. MirrorStatsArray turns each MirrorStat into a
 * JSON object whose flags appear as plain 0/1 integers. MirrorStatsText joins the same stats into
 * parenthesised text, in which is_full is the inverse of notFull. The boolean second argument of
 * both adds the download size and switch members.
 */
#include "stats/mirror_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
  // surveyed differs from used only in the three flags and the reported size, so each expected
  // value traces back to one field.
  MirrorStat surveyed = used;
  surveyed.sizeConsistent = true;
  surveyed.pingOk = true;
  surveyed.notFull = false;
  surveyed.reportedSize = 2047;

  // Sizes are bytes divided by 1024 and truncated: 5000000 gives 4882 and 2047 gives 1, while
  // used's reportedSize of -1 comes out as 0.
  EXPECT_EQ(MirrorStatsArray({surveyed}, false).Print(),
            R"([{"invalid":1,"domain":"b.example","ping_time":300,"ping":1,"is_full":0,)"
            R"("cfg_file_size_kb":4882,"web_file_size_kb":1}])");
  EXPECT_EQ(MirrorStatsArray({used}, true).Print(),
            R"([{"invalid":0,"domain":"b.example","ping_time":300,"ping":0,"is_full":1,)"
            R"("cfg_file_size_kb":4882,"web_file_size_kb":0,"download_file_size_kb":0,)"
            R"("switch_amazon":"true","switch_amazon_reason":"timeOut,fail,"}])");
  // An emptied reason makes the switch member read "false", and the array keeps the order of the
  // input vector.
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

  // Unlike the JSON, the text writes is_full-1 when notFull is false. The texts of several stats
  // follow each other with no separator.
  EXPECT_EQ(MirrorStatsText({full, open}, false),
            "(domain-a.example,invalid-1,ping_time-12,ping-1,is_full-1)"
            "(domain-c.example,invalid-0,ping_time--1,ping-0,is_full-0)");
  // download_size reads 1 for downloadKB 0 and 0 for downloadKB 5. No comma separates it from the
  // switch member, and the reason's own commas are written as they are.
  EXPECT_EQ(MirrorStatsText({full, open}, true),
            "(domain-a.example,invalid-1,ping_time-12,ping-1,is_full-1,download_size-1"
            "switch_amazon-1,switch_amazon_reason-timeOut,fail,)"
            "(domain-c.example,invalid-0,ping_time--1,ping-0,is_full-0,download_size-0"
            "switch_amazon-0,switch_amazon_reason-)");
  EXPECT_EQ(MirrorStatsText({}, true), "");
}

}  // namespace
