// CMyRegKey over the host's registry file.
#include "system/reg_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/host/registry_file.h"
#include "unit/system/machine_test_support.h"

namespace {

// Key path shared by the round-trip test and the terminator test. Both write into it, so each uses
// its own value names to keep from reading the other's values.
constexpr char kKey[] = "SOFTWARE\\Orvane Test\\Values";

// Asks ValueNameAt for indexes 0, 1, 2 and so on until it returns false, so the vector follows the
// key's own enumeration order. A key without values gives an empty vector.
std::vector<std::string> ValueNames(CMyRegKey& key) {
  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; key.ValueNameAt(i, name); ++i) names.push_back(name);
  return names;
}

// Returns the raw text of the host registry file, so tests can check how keys and values are laid
// out on disk and not only what CMyRegKey reads back.
std::string RegistryText() {
  std::string text;
  ReadWholeFile(AnsiToWide(hostreg::RegistryFilePath()), text);
  return text;
}

// Create opens the key for writing, making it if needed. A second object then opens the same key
// with a path in different letter case and reads each value back under differently cased names.
// This shows that key paths and value names match without regard to case, and that strings and
// 32-bit numbers keep both their content and their type.
TEST(RegKey, ValuesRoundTripWithTheirTypes) {
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, kKey));
  EXPECT_TRUE(key.IsOpen());
  EXPECT_EQ(key.SubKeyName(), kKey);
  // Backslashes, quotes, non-ASCII bytes and a newline each need escaping in the file, so an exact
  // round trip shows the escaping is undone on read.
  const std::string awkward = "C:\\Program Files\\\"Quoted\" \xC3\xA4\nsecond line";
  ASSERT_TRUE(key.WriteString("Text", awkward));
  ASSERT_TRUE(key.WriteString("Empty", ""));
  // The largest 32-bit value, to show no bits are lost on the way to the file and back.
  ASSERT_TRUE(key.WriteNumber("Number", 0xFFFFFFFFu));
  key.Close();
  key.Close();  // closing twice is harmless
  EXPECT_FALSE(key.IsOpen());

  CMyRegKey again;
  // Open does not create keys, so this succeeds only because the key above already exists under
  // this case-insensitive path.
  ASSERT_TRUE(again.Open(RegRoot::kLocalMachine, "software\\ORVANE TEST\\values"));
  std::string text;
  uint32_t number = 0;
  ASSERT_TRUE(again.ReadString("TEXT", text));
  EXPECT_EQ(text, awkward);
  // An empty string is a present value and reads back successfully, unlike the missing value at
  // the end.
  ASSERT_TRUE(again.ReadString("Empty", text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(again.ReadNumber("number", number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
  // Each read asks for its own type only.
  EXPECT_FALSE(again.ReadNumber("Text", number));
  EXPECT_FALSE(again.ReadString("Number", text));
  EXPECT_FALSE(again.ReadString("Missing", text));
}

// The length passed to ReadString counts the terminating null. A 199-character value fits in 200,
// a 200-character one needs 201. A read that fails for lack of room leaves the output string as it
// was.
TEST(RegKey, ReadStringNeedsRoomForTheTerminator) {
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, kKey));
  ASSERT_TRUE(key.WriteString("Fits", std::string(199, 'a')));
  ASSERT_TRUE(key.WriteString("TooLong", std::string(200, 'b')));
  // Preset so the test can see whether the failing read below touched the output.
  std::string text = "unchanged";
  EXPECT_TRUE(key.ReadString("Fits", text, 200));
  EXPECT_EQ(text.size(), 199u);
  text = "unchanged";
  EXPECT_FALSE(key.ReadString("TooLong", text, 200));
  EXPECT_EQ(text, "unchanged");
  EXPECT_TRUE(key.ReadString("TooLong", text, 201));
}

TEST(RegKey, ValuesKeepTheOrderOfTheirFirstWriting) {
  // A key of its own: the registry file lives for the whole process.
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, "SOFTWARE\\Orvane Test\\Order"));
  // Written in the order Zeta, Alpha, Mid, which is not sorted, so keeping insertion order can be
  // told apart from sorting.
  for (const char* name : {"Zeta", "Alpha", "Mid"}) ASSERT_TRUE(key.WriteString(name, name));
  ASSERT_TRUE(key.WriteNumber("alpha", 7));  // rewritten in place, new type
  // Still three names, with Alpha in its first place and its first spelling. The lower-case
  // rewrite matched the existing value instead of adding a fourth.
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  uint32_t number = 0;
  EXPECT_TRUE(key.ReadNumber("Alpha", number));
  EXPECT_EQ(number, 7u);
  // Deletion matches names without regard to case. The second delete fails because the value is
  // gone, and the order of the rest is unchanged.
  EXPECT_TRUE(key.DeleteValue("ZETA"));
  EXPECT_FALSE(key.DeleteValue("Zeta"));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Alpha", "Mid"}));
}

// Open and OpenForRead fail on a missing key and, unlike Create, leave no key behind. A key opened
// read-only rejects writes and deletes but still reads.
TEST(RegKey, OpenNeverCreatesAndReadOnlyKeysRefuseWrites) {
  CMyRegKey key;
  EXPECT_FALSE(key.Open(RegRoot::kLocalMachine, "SOFTWARE\\Orvane Missing"));
  EXPECT_FALSE(key.OpenForRead(RegRoot::kLocalMachine, "SOFTWARE\\Orvane Missing"));
  EXPECT_FALSE(key.IsOpen());
  // The failed opens leave the object closed, so a write has nothing to write into.
  EXPECT_FALSE(key.WriteString("x", "y"));
  // Checked through hostreg with the full root name as the path prefix, so the file itself
  // confirms that nothing was created.
  EXPECT_FALSE(hostreg::KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane Missing"));

  ASSERT_TRUE(key.Create(RegRoot::kCurrentUser, "Control Panel\\Desktop"));
  ASSERT_TRUE(key.WriteString("Kept", "1"));
  CMyRegKey reader;
  ASSERT_TRUE(reader.OpenForRead(RegRoot::kCurrentUser, "Control Panel\\Desktop"));
  EXPECT_FALSE(reader.WriteString("Kept", "2"));
  EXPECT_FALSE(reader.WriteNumber("New", 2));
  EXPECT_FALSE(reader.DeleteValue("Kept"));
  std::string text;
  EXPECT_TRUE(reader.ReadString("Kept", text));
  EXPECT_EQ(text, "1");
  // The two roots are apart.
  EXPECT_FALSE(reader.Open(RegRoot::kLocalMachine, "Control Panel\\Desktop"));
}

// Creating gamma\deep also makes gamma, so Parent has three direct children; deep is not counted.
// Names come back sorted without regard to case (Alpha, beta, gamma), whatever the order of
// creation.
TEST(RegKey, SubKeysEnumerateAlphabeticallyAndBlockDeletion) {
  CMyRegKey key;
  for (const char* name : {"Parent\\beta", "Parent\\Alpha", "Parent\\gamma\\deep"}) {
    ASSERT_TRUE(key.Create(RegRoot::kCurrentUser, std::string("Software\\") + name));
  }
  ASSERT_TRUE(key.Open(RegRoot::kCurrentUser, "Software\\Parent"));
  uint32_t count = 0;
  ASSERT_TRUE(key.SubKeyCount(count));
  EXPECT_EQ(count, 3u);
  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; key.SubKeyNameAt(i, name); ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  // DeleteKey refuses a key that still has a subkey. Once deep is deleted, gamma goes even by a
  // path in different case, and a repeated delete fails because the key no longer exists.
  EXPECT_FALSE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, "Software\\Parent\\gamma"));
  EXPECT_TRUE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, "Software\\Parent\\gamma\\deep"));
  EXPECT_TRUE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, "Software\\Parent\\GAMMA"));
  EXPECT_FALSE(CMyRegKey::DeleteKey(RegRoot::kCurrentUser, "Software\\Parent\\gamma"));
  ASSERT_TRUE(key.SubKeyCount(count));
  EXPECT_EQ(count, 2u);
}

// On an x64 machine (architecture 9), the default and 32-bit views store SOFTWARE keys under
// WOW6432Node, and the 64-bit view uses the plain path. On architecture 0, even the default view
// uses the plain path.
TEST(RegKey, ThirtyTwoBitViewOfSoftwareOnX64) {
  struct Case {
    const char* machine;
    RegView view;
    const char* storedAt;
  };
  const Case cases[] = {
      {"processor_architecture=9\n", RegView::kDefault,
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Orvane View]"},
      {"processor_architecture=9\n", RegView::k32,
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Orvane View]"},
      {"processor_architecture=9\n", RegView::k64, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane View]"},
      {"processor_architecture=0\n", RegView::kDefault,
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane View]"},
  };
  for (const Case& c : cases) {
    // The machine setting holds for this loop pass only. Deleting the registry file makes the
    // search below see only this case's key.
    const ScopedMachineIni machine(c.machine);
    DeleteFileAt(AnsiToWide(hostreg::RegistryFilePath()));
    CMyRegKey key;
    ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, "SOFTWARE\\Orvane View", c.view));
    ASSERT_TRUE(key.WriteNumber("n", 1));
    const std::string text = RegistryText();
    // The value line must follow its key header directly, which ties the value to the bracketed
    // path the view chose.
    EXPECT_NE(text.find(std::string(c.storedAt) + "\n\"n\"=dword:00000001"), std::string::npos)
        << c.storedAt << "\n"
        << text;
  }
  // The 32-bit program's own view reads what it wrote; the 64-bit view does not.
  const ScopedMachineIni x64("processor_architecture=9\n");
  DeleteFileAt(AnsiToWide(hostreg::RegistryFilePath()));
  CMyRegKey writer;
  // Created with the default view, which on this x64 setting is the 32-bit one.
  ASSERT_TRUE(writer.Create(RegRoot::kLocalMachine, "SOFTWARE\\Orvane View"));
  CMyRegKey reader;
  EXPECT_TRUE(reader.OpenForRead(RegRoot::kLocalMachine, "SOFTWARE\\Orvane View"));
  EXPECT_FALSE(reader.OpenForRead(RegRoot::kLocalMachine, "SOFTWARE\\Orvane View", RegView::k64));
}

// The file starts with the REGEDIT4 header and holds each key as a bracketed full path followed by
// its values. Strings are quoted, with backslashes and quotes escaped. Numbers appear as dword:
// and eight lowercase hex digits, so 227016 is written as 000376c8.
TEST(RegKey, FileIsARegistryExport) {
  // An x86 machine, so the key is stored without WOW6432Node.
  const ScopedMachineIni x86("processor_architecture=0\n");
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, "SOFTWARE\\Orvane Export"));
  ASSERT_TRUE(key.WriteString("Path", "C:\\a \"b\""));
  ASSERT_TRUE(key.WriteNumber("Size", 227016));
  const std::string text = RegistryText();
  // rfind starting at position 0 can only match at the start, so this checks the header opens the
  // file.
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane Export]\n"
                      "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
                      "\"Size\"=dword:000376c8\n"),
            std::string::npos)
      << text;
}

}  // namespace
