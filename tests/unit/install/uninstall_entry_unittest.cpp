/*
 * Tests the uninstall registration. BuildUninstallValues turns an UninstallEntryInput into an
 * ordered list of named registry values, and WriteUninstallEntry stores them under the uninstall
 * key and logs the setup flag. Helpers read that flag back, find an earlier install folder, detect
 * an entry under three key spellings, and derive key and shortcut names from the product config.
 * Registry results are checked by enumerating the written key value by value, so both content and
 * order count.
 */
#include "install/uninstall_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_date.h"
#include "install/registration_names.h"
#include "install/uninstall_key.h"
#include "install/uninstall_lookup.h"
#include "system/reg_key.h"
#include "unit/config/test_product_config.h"
#include "unit/system/machine_test_support.h"

namespace {

// One complete input whose fields appear verbatim in ExpectedEntry; the two flags combine to the
// cfg_flag value 3 expected there.
UninstallEntryInput SampleInput() {
  UninstallEntryInput input;
  input.keyName = "Orvane Downloader";
  input.programFolder = AnsiToWide(MachineRoot() + "/Program Files (x86)/Orvane/Orvane Downloader");
  input.mainExeName = L"Orvane Downloader.exe";
  input.version = "1.1.4.1";
  input.displayBaseName = "Orvane Downloader";
  input.releaseDate = "01/09/2022";
  input.publisher = "Orvane.example";
  input.cfgFlags = kCfgFlagDesktopShortcut | kCfgFlagJoinPlan;
  return input;
}

// Name, type and content of every value, in order.
std::vector<std::string> Describe(const std::vector<UninstallValue>& values) {
  std::vector<std::string> lines;
  for (const UninstallValue& value : values) {
    // The number flag wins over the wide flag, and a value with neither is printed as narrow text,
    // so a wrong kind shows up as a different middle word.
    lines.push_back(value.name + (value.isNumber ? " dword " + std::to_string(value.number)
                                  : value.isWide ? " wide " + WideToAnsi(value.wideText)
                                                 : " sz " + value.text));
  }
  return lines;
}

// The 17 values in writing order. The uninstaller path is quoted and the quiet variant appends
// /SILENT. The link values stay empty because SampleInput sets no web address.
std::vector<std::string> ExpectedEntry(const std::string& folder) {
  const std::string uninstaller = "\"" + folder + "/uninstall.exe\"";
  return {
      "DisplayIcon wide " + folder + "/Orvane Downloader.exe",
      "Version sz 1.1.4.1",
      "DisplayVersion sz 1.1.4.1",
      "DisplayName sz Orvane Downloader (01/09/2022)",
      "EstimatedSize dword 227016",
      "HelpLink sz ",
      "InstallDate sz 20220109",
      "InstallLocation wide " + folder,
      "NoModify dword 1",
      "NoRepair dword 1",
      "Publisher sz Orvane.example",
      "QuietUninstallString wide " + uninstaller + " /SILENT",
      "sEstimatedSize2 dword 229986",
      "UninstallString wide " + uninstaller,
      "URLInfoAbout sz ",
      "URLUpdateInfo sz ",
      "cfg_flag dword 3",
  };
}

// What the registry holds under the key, read back value by value in
// enumeration order.
std::vector<UninstallValue> ReadKey(const std::string& keyName) {
  std::vector<UninstallValue> values;
  CMyRegKey key;
  // A missing key yields an empty list, which then fails the comparison against the expected
  // entry.
  if (!key.OpenForRead(RegRoot::kLocalMachine, UninstallKeyPath(keyName))) return values;
  std::string name;
  for (uint32_t i = 0; key.ValueNameAt(i, name); ++i) {
    UninstallValue value;
    value.name = name;
    // The number read is tried first; only values where it fails are read as text.
    value.isNumber = key.ReadNumber(name, value.number);
    // The paths are read back through the wide call they were written with.
    const bool path = name == "DisplayIcon" || name == "InstallLocation" ||
                      name == "QuietUninstallString" || name == "UninstallString";
    if (!value.isNumber && path) value.isWide = key.ReadWideString(name, value.wideText);
    if (!value.isNumber && !path) key.ReadString(name, value.text);
    values.push_back(value);
  }
  return values;
}

TEST(UninstallEntry, ValuesInTheOrderOfWriting) {
  const UninstallEntryInput input = SampleInput();
  // Building alone, without the registry, must already give the expected names, kinds and order.
  EXPECT_EQ(Describe(BuildUninstallValues(input)), ExpectedEntry(WideToAnsi(input.programFolder)));
}

TEST(UninstallEntry, UnreadVersionAndUnreadableDate) {
  UninstallEntryInput input = SampleInput();
  // An empty version is replaced by 1.0.0.0. A date that does not parse stays in DisplayName but
  // leaves InstallDate empty. A web address fills all three link values.
  input.version.clear();
  input.releaseDate = "Jan 9";
  input.webAddress = "https://orvane.example/";
  const std::vector<UninstallValue> values = BuildUninstallValues(input);
  auto text = [&](const std::string& name) {
    for (const UninstallValue& value : values) {
      if (value.name == name) return value.text;
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(text("Version"), "1.0.0.0");
  EXPECT_EQ(text("DisplayVersion"), "1.0.0.0");
  EXPECT_EQ(text("DisplayName"), "Orvane Downloader (Jan 9)");
  EXPECT_EQ(text("InstallDate"), "");
  for (const char* name : {"HelpLink", "URLInfoAbout", "URLUpdateInfo"}) {
    EXPECT_EQ(text(name), "https://orvane.example/") << name;
  }
}

TEST(UninstallEntry, WrittenToTheRegistryInOrderWithItsLogLine) {
  const UninstallEntryInput input = SampleInput();
  LogCapture log;
  WriteUninstallEntry(input);
  // Reading back checks that the registry keeps the values in the order they were written; exactly
  // one log line reports the flag written.
  EXPECT_EQ(Describe(ReadKey(input.keyName)), ExpectedEntry(WideToAnsi(input.programFolder)));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Write Setup Cfg Flag : 3, root(Orvane "
                                                  "Downloader), key(cfg_flag).\n"});

  // A repeated installation overwrites the values in place.
  UninstallEntryInput again = input;
  again.version = "2.0.0.0";
  again.cfgFlags = 0;
  WriteUninstallEntry(again);
  const std::vector<UninstallValue> values = ReadKey(input.keyName);
  // Still 17 values, with Version and cfg_flag at the same positions, so rewriting adds no
  // duplicates.
  ASSERT_EQ(values.size(), 17u);
  EXPECT_EQ(values[1].name, "Version");
  EXPECT_EQ(values[1].text, "2.0.0.0");
  EXPECT_EQ(values[16].name, "cfg_flag");
  EXPECT_EQ(values[16].number, 0u);
}

TEST(UninstallEntry, InputForThisProduct) {
  TestProductConfig config;
  config.editionMode = kEditionModeMatching;
  // With kEditionModeMatching, a 64-bit install gets the (x64) suffix in both key and display name
  // plus the 64-bit executable; this config gives no web address.
  const UninstallEntryInput x64 =
      MakeUninstallEntryInput(config, true, L"/pf/Test", "1.2.3.4", "2022-01-09", 1);
  EXPECT_EQ(x64.keyName, "Test Product (x64)");
  EXPECT_EQ(x64.displayBaseName, "Test Product (x64)");
  EXPECT_EQ(x64.mainExeName, L"test64.exe");
  EXPECT_EQ(x64.publisher, "Test.example");
  EXPECT_EQ(x64.webAddress, "");
  EXPECT_EQ(x64.cfgFlags, 1);
  const UninstallEntryInput x86 =
      MakeUninstallEntryInput(config, false, L"/pf/Test", "1.2.3.4", "2022-01-09", 0);
  EXPECT_EQ(x86.keyName, "Test Product");
  EXPECT_EQ(x86.mainExeName, L"test.exe");
}

TEST(InstallDate, FromTheReleaseDateText) {
  struct Case {
    const char* releaseDate;
    const char* installDate;
  };
  // Month/day/year with one- or two-digit parts, and year-month-day, both become eight digits of
  // year, month and day. Any other separator gives empty text, as do a two-digit year, trailing or
  // signed text, a month out of range, or a day the month lacks (February 29 outside a leap year).
  const Case cases[] = {
      {"01/09/2022", "20220109"},  // month/day/year, as the version resource writes it
      {"12/31/2021", "20211231"}, {"1/9/2022", "20220109"}, {"02/29/2024", "20240229"},
      {"2022-01-09", "20220109"},  // year-month-day
      {"13/01/2022", ""},          // no month 13: not day/month
      {"02/29/2023", ""},         {"00/10/2022", ""},       {"2022-13-01", ""},
      {"01/09/22", ""},           {"01-09-2022", ""},       {"2022/01/09", ""},
      {"01/09/2022x", ""},        {"+1/09/2022", ""},       {"", ""},
      {"official", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallDateFromReleaseDate(c.releaseDate), c.installDate) << c.releaseDate;
  }
}

TEST(CfgFlag, RoundTripWithLogLines) {
  LogCapture log;
  // The flag of a key that has never been written reads as 0.
  EXPECT_EQ(ReadSetupCfgFlag("Orvane Flags"), 0);
  // Reading opens with creation: the key exists afterwards, still empty.
  CMyRegKey key;
  EXPECT_TRUE(key.OpenForRead(RegRoot::kLocalMachine, UninstallKeyPath("Orvane Flags")));
  std::string name;
  EXPECT_FALSE(key.ValueNameAt(0, name));

  for (const int flags : {kCfgFlagDesktopShortcut, kCfgFlagJoinPlan, 3, 0}) {
    WriteSetupCfgFlag("Orvane Flags", flags);
    EXPECT_EQ(ReadSetupCfgFlag("Orvane Flags"), flags);
  }
  // Nine lines: the first read, then a write and a read for each of the four flags, so index 5 is
  // the third write and index 6 its read.
  ASSERT_EQ(log.Lines().size(), 9u);
  EXPECT_EQ(log.Lines()[0], "Read Setup Cfg Flag : 0, root(Orvane Flags), key(cfg_flag).\n");
  EXPECT_EQ(log.Lines()[5], "Write Setup Cfg Flag : 3, root(Orvane Flags), key(cfg_flag).\n");
  EXPECT_EQ(log.Lines()[6], "Read Setup Cfg Flag : 3, root(Orvane Flags), key(cfg_flag).\n");
}

TEST(OldVersion, InstallLocationUpTo199Bytes) {
  struct Case {
    std::string location;
    bool found;
  };
  // Three characters of drive prefix plus 196 make exactly 199 bytes.
  const std::string folder199 = "C:\\" + std::string(196, 'x');
  const Case cases[] = {
      {"C:\\Program Files\\Orvane", true},
      {folder199, true},
      {folder199 + "y", false},  // 200 bytes do not fit with the NUL
      {"", false},
  };
  for (const Case& c : cases) {
    // The location is rewritten for each case, and a fresh capture checks the single line logged
    // by the lookup.
    ASSERT_TRUE(WriteUninstallString("Orvane Old", "InstallLocation", c.location));
    LogCapture log;
    const std::wstring found = GetOldVersionInstallPath("Orvane Old");
    EXPECT_EQ(found, c.found ? AnsiToWide(c.location) : std::wstring()) << c.location.size();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], c.found ? "Find install path: (" + c.location + ")\n"
                                      : std::string("Don't find install path for old version.\n"));
  }
  LogCapture log;
  EXPECT_EQ(GetOldVersionInstallPath("Orvane Never Installed"), L"");
  // Looking up never creates the key.
  CMyRegKey key;
  EXPECT_FALSE(key.Open(RegRoot::kLocalMachine, UninstallKeyPath("Orvane Never Installed")));
}

TEST(OldVersion, UninstallEntryUnderThreeSpellings) {
  EXPECT_FALSE(HasUninstallEntry(""));
  EXPECT_FALSE(HasUninstallEntry("Legacy"));
  // Each spelling on its own is found when looking up the plain name, and deleting it makes the
  // lookup fail again.
  for (const char* keyName : {"Legacy", "Legacy(x64)", "Legacy (x64)"}) {
    ASSERT_TRUE(WriteUninstallString(keyName, "InstallLocation", "C:\\Legacy"));
    EXPECT_TRUE(HasUninstallEntry("Legacy")) << keyName;
    EXPECT_TRUE(DeleteUninstallKey(keyName));
    EXPECT_FALSE(HasUninstallEntry("Legacy")) << keyName;
  }
  // A key without a folder is no entry; deleting a missing key still reports done.
  ASSERT_TRUE(WriteUninstallString("Legacy", "DisplayName", "Legacy"));
  EXPECT_FALSE(HasUninstallEntry("Legacy"));
  EXPECT_TRUE(DeleteUninstallKey("Legacy"));
  EXPECT_TRUE(DeleteUninstallKey("Legacy"));
}

TEST(RegistrationNames, EditionsApartOnlyWhereConfigured) {
  struct Case {
    int editionMode;
    std::string fixedKey;
    bool is64;
    const char* keyName;
    const char* shortcutName;
  };
  // 32-bit installs get no suffix in any of these cases. For 64-bit, mode 17 suffixes both key and
  // shortcut name, while mode 16 suffixes only a fixed key name. An empty fixed key falls back to
  // the product name.
  const Case cases[] = {
      {1, "", false, "Test Product", "Name"},
      {16, "", true, "Test Product", "Name"},
      {17, "", false, "Test Product", "Name"},
      {17, "", true, "Test Product (x64)", "Name (x64)"},
      {1, "Fixed", false, "Fixed", "Name"},
      {16, "Fixed", true, "Fixed (x64)", "Name"},
      {17, "Fixed", true, "Fixed (x64)", "Name (x64)"},
  };
  for (const Case& c : cases) {
    // The override supplies the fixed key name; an empty one leads to the product name, as the
    // table shows.
    class FixedKeyConfig : public TestProductConfig {
     public:
      std::string fixedKey;
      std::string GetUninstallKeyName() const override { return fixedKey; }
    } config;
    config.editionMode = c.editionMode;
    config.fixedKey = c.fixedKey;
    EXPECT_EQ(UninstallKeyName(config, c.is64), c.keyName) << c.editionMode << c.fixedKey;
    EXPECT_EQ(GetShortcutName(config, c.is64, "Name"), c.shortcutName) << c.editionMode;
  }
  EXPECT_EQ(UninstallKeyPath("Orvane Downloader"),
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane Downloader");
  // This product: one 32-bit edition under its full name.
  EXPECT_EQ(UninstallKeyName(), "Orvane Downloader");
}

}  // namespace
