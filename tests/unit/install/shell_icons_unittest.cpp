/*
 * Checks the shell icon refresh. RefreshShellIconsWith gets its registry read and write, broadcast
 * and wait as injected functions, so the first test can record each call in order. The expected
 * run writes the stored size plus one, broadcasts, waits 200 ms, writes the size back and
 * broadcasts again. A missing, non-positive or unreadable value is taken as 32, and a value with
 * leading digits such as "16px" as 16. The second test runs the real refresh against the registry
 * key and the shell record file.
 */
#include "install/shell_icons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/host/shell_record.h"
#include "system/reg_key.h"
#include "unit/system/machine_test_support.h"

namespace {

// Every call of the refresh, in order.
std::vector<std::string> CallsFor(bool present, const std::string& stored) {
  std::vector<std::string> calls;
  ShellIconSources sources;
  // Returning false stands for a missing value; the stored text is handed over only when present.
  sources.readIconSize = [&](std::string& text) {
    if (!present) return false;
    text = stored;
    return true;
  };
  sources.writeIconSize = [&](const std::string& text) {
    calls.push_back("write " + text);
    return true;
  };
  sources.broadcast = [&] { calls.push_back("broadcast"); };
  sources.wait = [&](unsigned ms) { calls.push_back("wait " + std::to_string(ms)); };
  RefreshShellIconsWith(sources);
  return calls;
}

TEST(ShellIcons, RaisesTheIconSizeAndPutsItBack) {
  struct Case {
    bool present;
    const char* stored;
    const char* raised;
    const char* back;
  };
  // Worked cases: absent, "0", "-4" and "abc" all give 33 then 32; "48" gives 49 then 48; "16px"
  // gives 17 then 16.
  const Case cases[] = {
      {false, "", "33", "32"},   {true, "0", "33", "32"},  {true, "-4", "33", "32"},
      {true, "abc", "33", "32"}, {true, "48", "49", "48"}, {true, "16px", "17", "16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallsFor(c.present, c.stored),
              (std::vector<std::string>{std::string("write ") + c.raised, "broadcast", "wait 200",
                                        std::string("write ") + c.back, "broadcast"}))
        << c.stored;
  }
}

TEST(ShellIcons, SystemRefreshLeavesTheSettingAsItWas) {
  // The shell record file is deleted first, so only this refresh's broadcasts are read back.
  DeleteFileAt(AnsiToWide(ShellRecordPath()));
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kCurrentUser, "Control Panel\\Desktop\\WindowMetrics"));
  ASSERT_TRUE(key.WriteString("Shell Icon Size", "0"));
  RefreshShellIcons();
  std::string size;
  ASSERT_TRUE(key.ReadString("Shell Icon Size", size));
  // The stored "0" is not restored: the real refresh puts back the 32 it fell back on.
  EXPECT_EQ(size, "32");
  const std::vector<ShellRecord> records = ReadShellRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const ShellRecord& record : records) {
    EXPECT_EQ(record.verb, "WM_SETTINGCHANGE");
    EXPECT_EQ(record.parameters, "SPI_SETNONCLIENTMETRICS");
  }
}

}  // namespace
