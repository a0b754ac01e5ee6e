/*
 * Checks the text of the download info table. That covers the column titles and widths, size,
 * status and rate strings, and rows built from the engine's ranges with a closing total. It also
 * checks the gate that lets table updates through no more than once a second.
 */
#include "ui/info_view_text.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(InfoViewTextTest, ColumnsInOrderWithTheirWidths) {
  const auto& columns = InfoColumns();
  const wchar_t* titles[] = {L"Num",  L"Start", L"End",    L"Current",
                             L"Rate", L"Speed", L"Status", L"Url"};
  // The widths line up with the titles by index, and the loop runs over all kInfoColumnCount
  // columns.
  const int widths[] = {100, 100, 100, 100, 50, 100, 150, 450};
  for (int i = 0; i < kInfoColumnCount; ++i) {
    EXPECT_STREQ(columns[i].title, titles[i]);
    EXPECT_EQ(columns[i].width, widths[i]);
  }
}

TEST(InfoViewTextTest, SizeTextsAtTheUnitBoundaries) {
  struct Case {
    uint32_t bytes;
    const char* text;
  };
  // Each unit boundary stays in the smaller unit. 1024 is still "1024Byte" and 1048576 is still
  // "1024.00KB". Above those, values switch to two decimals in KB or MB.
  const Case cases[] = {
      {0, "0Byte"},           {1024, "1024Byte"},  {1025, "1.00KB"},         {524288, "512.00KB"},
      {1048576, "1024.00KB"}, {1048577, "1.00MB"}, {0xFFFFFFFF, "4096.00MB"}};
  for (const Case& c : cases) EXPECT_EQ(InfoSizeText(c.bytes), c.text) << c.bytes;
}

TEST(InfoViewTextTest, StatusNames) {
  // Codes outside 0..3 get an empty name.
  const std::map<int32_t, std::string> names{{0, "E_Status_Runing"},
                                             {1, "E_Status_StopByDispatch"},
                                             {2, "E_Status_Fail"},
                                             {3, "E_Status_Succeed"},
                                             {4, ""},
                                             {-1, ""}};
  for (const auto& n : names) EXPECT_EQ(InfoStatusName(n.first), n.second) << n.first;
}

TEST(InfoViewTextTest, RateOfAnEmptyRangeIsNotADivisionByZero) {
  EXPECT_EQ(InfoRateText(100, 100, 100), "0.00");
  EXPECT_EQ(InfoRateText(100, 100, 101), "100.00");
  // Rates have two decimals, so one part in three reads "33.33".
  EXPECT_EQ(InfoRateText(0, 3, 1), "33.33");
}

// The engine's range record, as far as the table reads it.
struct EngineRange {
  int32_t id;
  int64_t start, pos, end;
  std::string url;
  uint32_t speed;
  int32_t status;
};

// Each row is: id, start, end, current (pos − start), rate, speed per second, status, url.
TEST(InfoViewTextTest, RowsPerRangeInIdOrderThenTheTotalOfRunningRanges) {
  const int64_t mib = 1048576;
  std::map<int32_t, EngineRange> table;
  table[2] = {2, 2 * mib, 2 * mib + 512 * 1024, 4 * mib, "http://b.example/f", 2048, 0};
  table[1] = {1, 0, 512 * 1024, 2 * mib, "http://a.example/f", 100, 0};
  table[3] = {3, 4 * mib, 4 * mib, 6 * mib, "http://c.example/f", 5000, 2};
  // A byte value past 4 GiB shows its low 32 bits.
  table[4] = {4, (int64_t{1} << 32) + 10, (int64_t{1} << 32) + 10, (int64_t{1} << 32) + 20, "u", 0,
              4};
  const std::vector<InfoRow> rows = BuildInfoRows(ToInfoRanges(table));
  ASSERT_EQ(rows.size(), 5u);
  // Range 1 has 512 KiB done of 2 MiB, giving a rate of 25.00.
  EXPECT_EQ(rows[0], (InfoRow{"1", "0Byte", "2.00MB", "512.00KB", "25.00", "100Byte/s",
                              "E_Status_Runing", "http://a.example/f"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][1], "2.00MB");
  EXPECT_EQ(rows[1][3], "512.00KB");
  EXPECT_EQ(rows[1][5], "2.00KB/s");
  EXPECT_EQ(rows[2][6], "E_Status_Fail");
  // The start 2^32 + 10 keeps only its low 32 bits, so it reads "10Byte".
  EXPECT_EQ(rows[3][1], "10Byte");
  EXPECT_EQ(rows[3][6], "");
  EXPECT_EQ(rows[4][0], "Total Speed:");
  // Only status 0 counts toward the total: 100 + 2048 = 2148 bytes, and 2148 / 1024 ≈ 2.10 KB. The
  // failed range's 5000 is left out, and the total has no "/s".
  EXPECT_EQ(rows[4][1], "2.10KB") << "100 + 2048 bytes per second of the running ranges only";
  for (int i = 2; i < kInfoColumnCount; ++i) EXPECT_EQ(rows[4][i], "");
}

TEST(InfoViewTextTest, AWaitForTheNetworkIsTheLastRow) {
  std::map<int32_t, EngineRange> table;
  table[0] = {0, 0, 512 * 1024, 1048576, "http://a.example/f", 100, 2};
  // The true flag adds a row after the total.
  const std::vector<InfoRow> rows = BuildInfoRows(ToInfoRanges(table), true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "Total Speed:");
  EXPECT_EQ(rows[2][0], "Waiting for the network:");
  EXPECT_EQ(BuildInfoRows(ToInfoRanges(table), false).size(), 2u);
}

TEST(InfoViewTextTest, NoRangesStillShowsTheTotal) {
  const std::vector<InfoRow> rows = BuildInfoRows({});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Total Speed:");
  EXPECT_EQ(rows[0][1], "0Byte");
}

// The first call always passes. Later calls pass only when at least 1000 ms have gone by since the
// last call that passed, not since the last attempt.
TEST(InfoUpdateGateTest, AtMostOnceASecond) {
  struct Case {
    const char* what;
    std::vector<uint32_t> ticks;
    std::vector<bool> passes;
  };
  // Across the wrap, 0x3F0 − 0xFFFFFF00 in unsigned arithmetic is 256 + 1008 = 1264 ms, so the
  // third call passes.
  const Case cases[] = {
      {"the first update goes, even right after boot", {5}, {true}},
      {"two updates 300 ms apart change the table once", {10000, 10300}, {true, false}},
      {"a second later it goes again", {10000, 10300, 10999, 11000}, {true, false, false, true}},
      {"across the tick counter's wrap",
       {0xFFFFFF00u, 0xFFFFFFF0u, 0x000003F0u},
       {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InfoUpdateGate gate;
    for (size_t i = 0; i < c.ticks.size(); ++i)
      EXPECT_EQ(gate.TryPass(c.ticks[i]), c.passes[i]) << i;
  }
}

}  // namespace
