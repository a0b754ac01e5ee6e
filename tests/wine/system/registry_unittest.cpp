// CMyRegKey and the uninstall entry against Wine's registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/registration_names.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_key.h"
#include "install/uninstall_lookup.h"
#include "system/reg_key.h"

namespace {

// Appends the process id, so runs in different processes use different key names, e.g. "Values
// 1234".
std::string Unique(const std::string& stem) {
  return stem + " " + std::to_string(GetCurrentProcessId());
}

// The value names in alphabetical order, case ignored. Windows enumerates
// values in the order of their creation, Wine alphabetically: the order of
// writing is asserted by the host's tests, which keep creation order.
std::vector<std::string> ValueNames(CMyRegKey& key) {
  std::vector<std::string> names;
  std::string name;
  // ValueNameAt returns false past the last value, which ends the loop.
  for (uint32_t i = 0; key.ValueNameAt(i, name); ++i) names.push_back(name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Compared case-insensitively, so "cfg_flag" sorts before "DisplayIcon".
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

TEST(RegistryWin32, ValuesWrittenUnderATestKeyReadBack) {
  const std::string parent = "Software\\Orvane Tests\\" + Unique("Values");
  CMyRegKey key;
  // Creating the child first also makes the parent. The second Create then moves the same object
  // onto the parent, where the values are written.
  ASSERT_TRUE(key.Create(RegRoot::kCurrentUser, parent + "\\Child"));
  ASSERT_TRUE(key.Create(RegRoot::kCurrentUser, parent));
  ASSERT_TRUE(key.WriteString("Zeta", "C:\\Program Files\\Orvane"));
  ASSERT_TRUE(key.WriteNumber("Alpha", 227016));
  ASSERT_TRUE(key.WriteString("Empty", ""));
  key.Close();
  // A second Close on an already closed key must do no harm.
  key.Close();

  CMyRegKey reader;
  ASSERT_TRUE(reader.OpenForRead(RegRoot::kCurrentUser, parent));
  std::string text;
  uint32_t number = 0;
  // Value names are matched case-insensitively: "zeta" finds "Zeta".
  ASSERT_TRUE(reader.ReadString("zeta", text));
  EXPECT_EQ(text, "C:\\Program Files\\Orvane");
  ASSERT_TRUE(reader.ReadString("Empty", text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(reader.ReadNumber("ALPHA", number));
  EXPECT_EQ(number, 227016u);
  // Reads are checked against the stored type: a string value is not read as a number, nor the
  // reverse.
  EXPECT_FALSE(reader.ReadNumber("Zeta", number));
  EXPECT_FALSE(reader.ReadString("Alpha", text));
  EXPECT_FALSE(reader.ReadString("Zeta", text, 10));  // does not fit
  // A key opened for reading refuses writes.
  EXPECT_FALSE(reader.WriteString("Zeta", "read only"));
  EXPECT_EQ(ValueNames(reader), (std::vector<std::string>{"Alpha", "Empty", "Zeta"}));
  uint32_t count = 0;
  ASSERT_TRUE(reader.SubKeyCount(count));
  EXPECT_EQ(count, 1u);
  ASSERT_TRUE(reader.SubKeyNameAt(0, text));
  EXPECT_EQ(text, "Child");
  reader.Close();

  // Deletion does not recurse, so the child must go first.
  EXPECT_FALSE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, parent));  // has a sub-key
  EXPECT_TRUE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, parent + "\\Child"));
  EXPECT_TRUE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, parent));
  // Open does not create the key, so it fails once the key is deleted.
  EXPECT_FALSE(reader.Open(RegRoot::kCurrentUser, parent));
  // Gone unless another run's key is still in it.
  CMyRegKey::DeleteKey(RegRoot::kCurrentUser, "Software\\Orvane Tests");
}

// The entry is written under the local machine's uninstall key. Seventeen value names are
// expected.
TEST(RegistryWin32, UninstallEntryInOrderAndReadBack) {
  UninstallEntryInput input;
  input.keyName = Unique("Orvane Test Entry");
  input.programFolder = L"C:\\Program Files\\Orvane\\Orvane Downloader";
  input.mainExeName = L"Orvane Downloader.exe";
  input.version = "1.1.4.1";
  input.displayBaseName = "Orvane Downloader";
  input.releaseDate = "01/09/2022";
  input.publisher = "Orvane.example";
  input.cfgFlags = kCfgFlagDesktopShortcut;
  WriteUninstallEntry(input);

  CMyRegKey key;
  ASSERT_TRUE(key.OpenForRead(RegRoot::kLocalMachine, UninstallKeyPath(input.keyName)));
  // The names are compared sorted because enumeration order differs between Windows and Wine.
  EXPECT_EQ(ValueNames(key),
            (std::vector<std::string>{"cfg_flag", "DisplayIcon", "DisplayName", "DisplayVersion",
                                      "EstimatedSize", "HelpLink", "InstallDate", "InstallLocation",
                                      "NoModify", "NoRepair", "Publisher", "QuietUninstallString",
                                      "sEstimatedSize2", "UninstallString", "URLInfoAbout",
                                      "URLUpdateInfo", "Version"}));
  std::string text;
  uint32_t number = 0;
  ASSERT_TRUE(key.ReadString("DisplayIcon", text));
  // DisplayIcon is the program folder, a backslash and the main executable's name.
  EXPECT_EQ(text, "C:\\Program Files\\Orvane\\Orvane Downloader\\Orvane Downloader.exe");
  ASSERT_TRUE(key.ReadString("QuietUninstallString", text));
  // The quiet form is the quoted uninstall.exe in the program folder, followed by /SILENT.
  EXPECT_EQ(text, "\"C:\\Program Files\\Orvane\\Orvane Downloader\\uninstall.exe\" /SILENT");
  ASSERT_TRUE(key.ReadString("InstallDate", text));
  // InstallDate puts the year of releaseDate first, then its first two fields in their given
  // order.
  EXPECT_EQ(text, "20220109");
  ASSERT_TRUE(key.ReadNumber("sEstimatedSize2", number));
  EXPECT_EQ(number, 229986u);
  key.Close();

  // Reads back the cfg_flag value written from cfgFlags.
  EXPECT_EQ(ReadSetupCfgFlag(input.keyName), kCfgFlagDesktopShortcut);
  // The lookup by key name must return the program folder the entry was written with.
  EXPECT_EQ(GetOldVersionInstallPath(input.keyName), input.programFolder);
  EXPECT_TRUE(HasUninstallEntry(input.keyName));
  EXPECT_TRUE(DeleteUninstallKey(input.keyName));
  // After deletion the entry is no longer found.
  EXPECT_FALSE(HasUninstallEntry(input.keyName));
}

// A program folder outside the ANSI code page (Cyrillic and CJK): the
// entry's paths are written with the wide calls, so they read back as the
// folder is named, and the old-version lookup finds that very folder.
TEST(RegistryWin32, UninstallEntryPathsBeyondTheAnsiCodePage) {
  UninstallEntryInput input;
  input.keyName = Unique("Orvane Test Unicode");
  input.programFolder =
      L"C:\\Program Files\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B "
      L"\u7A0B\u5E8F\\Orvane";
  input.mainExeName = L"Orvane Downloader.exe";
  input.version = "1.1.4.1";
  input.displayBaseName = "Orvane Downloader";
  input.releaseDate = "01/09/2022";
  WriteUninstallEntry(input);

  CMyRegKey key;
  ASSERT_TRUE(key.OpenForRead(RegRoot::kLocalMachine, UninstallKeyPath(input.keyName)));
  const std::wstring uninstaller = L"\"" + input.programFolder + L"\\uninstall.exe\"";
  // Each path value paired with the exact wide text it must read back as.
  const struct {
    const char* name;
    std::wstring text;
  } cases[] = {
      {"InstallLocation", input.programFolder},
      {"DisplayIcon", input.programFolder + L"\\Orvane Downloader.exe"},
      {"UninstallString", uninstaller},
      {"QuietUninstallString", uninstaller + L" /SILENT"},
  };
  for (const auto& c : cases) {
    std::wstring text;
    // ReadWideString reads the value as wide text, so the Cyrillic and CJK characters are compared
    // as written.
    EXPECT_TRUE(key.ReadWideString(c.name, text)) << c.name;
    EXPECT_TRUE(text == c.text) << c.name;
  }
  key.Close();
  // The lookup keeps the non-ANSI characters too: it returns the same wide folder.
  EXPECT_TRUE(GetOldVersionInstallPath(input.keyName) == input.programFolder);
  EXPECT_TRUE(DeleteUninstallKey(input.keyName));
}

}  // namespace
