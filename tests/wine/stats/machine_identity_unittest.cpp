// Machine identity on a real Windows (Wine): the adapter list, the two
// registry tests of a physical adapter, the identifier, the registered
// e-mail, and the file search of the token step. Registry keys the tests
// make are removed again; keys that were there before are left alone.
#include "stats/machine_identity.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stats/registered_email.h"
#include "system/file_search.h"
#include "system/network_adapters.h"

namespace {

// The adapter's name is appended directly after the trailing backslash to reach that adapter's
// key.
constexpr wchar_t kNetworkKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
// The letter case differs from kNetworkKey in the last group; registry key names are compared
// without regard to case, so both name the same class GUID.
constexpr wchar_t kClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";
// The same test adapter, in narrow form for the functions under test and in wide form for building
// registry paths.
constexpr char kTestAdapter[] = "{0F0E0D0C-0B0A-4909-8807-060504030201}";
constexpr wchar_t kTestAdapterW[] = L"{0F0E0D0C-0B0A-4909-8807-060504030201}";

// view is OR'ed into the access mask, so KEY_WOW64_64KEY opens the 64-bit view and 0 the process's
// own view; any failure to open, not only a missing key, gives false.
bool KeyExists(const std::wstring& path, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// A key under HKEY_LOCAL_MACHINE made for one test: every component that
// was missing is deleted again, deepest first.
class ScopedTestKey {
 public:
  // Checks each prefix of path, cut at each backslash and ending with the whole path, and records
  // the prefixes that were missing. For "A\B\C" with only "A" present, created_ is "A\B", "A\B\C".
  // The whole path is then created in one call.
  explicit ScopedTestKey(const std::wstring& path, REGSAM view = 0) : view_(view) {
    for (size_t at = path.find(L'\\');; at = path.find(L'\\', at + 1)) {
      const std::wstring part = path.substr(0, at);
      if (!KeyExists(part, view_)) created_.push_back(part);
      if (at == std::wstring::npos) break;
    }
    DWORD disposition = 0;
    ok_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_,
                          nullptr, &key_, &disposition) == ERROR_SUCCESS;
  }
  // Deletes the deepest key first, because a key that still has subkeys cannot be deleted by
  // RegDeleteKeyExW; keys that existed before were never recorded and stay.
  ~ScopedTestKey() {
    if (key_ != nullptr) RegCloseKey(key_);
    for (auto part = created_.rbegin(); part != created_.rend(); ++part) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, part->c_str(), view_, 0);
    }
  }
  ScopedTestKey(const ScopedTestKey&) = delete;
  ScopedTestKey& operator=(const ScopedTestKey&) = delete;

  bool Ok() const { return ok_; }
  bool SetText(const wchar_t* name, const std::wstring& value) {
    // The byte count includes the terminating null of the wide string.
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
  }
  bool SetNumber(const wchar_t* name, DWORD value) {
    return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
  }

 private:
  REGSAM view_;
  HKEY key_ = nullptr;
  bool ok_ = false;
  std::vector<std::wstring> created_;
};

// In these cases, a PnpInstanceID text that starts with ";PCI" counts as physical; the same text
// without the semicolon, another text, an empty text or a DWORD does not.
TEST(MachineIdentityWin32Test, PhysicalByConnectionNeedsTheSemicolonPci) {
  const std::wstring path = std::wstring(kNetworkKey) + kTestAdapterW + L"\\Connection";
  const struct {
    const wchar_t* pnpInstanceId;  // null: a number instead of a text
    bool physical;
  } kCases[] = {
      {L";PCI\\VEN_8086&DEV_15B8", true}, {L";PCI", true}, {L"PCI\\VEN_8086&DEV_15B8", false},
      {L"ROOT\\NET\\0000", false},        {L"", false},    {nullptr, false},
  };
  for (const auto& c : kCases) {
    // A new key for each case, deleted at the end of the iteration, so no case sees a value left
    // by the one before it.
    ScopedTestKey key(path);
    ASSERT_TRUE(key.Ok());
    if (c.pnpInstanceId != nullptr) {
      ASSERT_TRUE(key.SetText(L"PnpInstanceID", c.pnpInstanceId));
    } else {
      ASSERT_TRUE(key.SetNumber(L"PnpInstanceID", 1));
    }
    EXPECT_EQ(IsPhysicalByConnection(kTestAdapter), c.physical)
        << (c.pnpInstanceId != nullptr ? "text" : "number");
  }
  // Without the key the answer is false, and the key is not made.
  ASSERT_FALSE(KeyExists(path));
  EXPECT_FALSE(IsPhysicalByConnection(kTestAdapter));
  EXPECT_FALSE(KeyExists(path));
  EXPECT_FALSE(KeyExists(std::wstring(kNetworkKey) + kTestAdapterW));
}

// 0x84 and 0x04 count as physical and 0x81 does not, so in these cases the 0x04 bit decides and
// the other bits do not matter.
TEST(MachineIdentityWin32Test, PhysicalByClassKeyNeedsTheNameAndBitFour) {
  const std::wstring path = std::wstring(kClassKey) + L"\\9990";
  const struct {
    const wchar_t* instanceId;
    DWORD characteristics;
    bool physical;
  } kCases[] = {
      {kTestAdapterW, 0x84, true},
      {kTestAdapterW, 0x04, true},
      {kTestAdapterW, 0x81, false},
      {L"{00000000-0000-0000-0000-000000000000}", 0x84, false},
      // The name is compared exactly.
      {L"{0f0e0d0c-0b0a-4909-8807-060504030201}", 0x84, false},
  };
  for (const auto& c : kCases) {
    ScopedTestKey key(path);
    ASSERT_TRUE(key.Ok());
    ASSERT_TRUE(key.SetText(L"NetCfgInstanceId", c.instanceId));
    ASSERT_TRUE(key.SetNumber(L"Characteristics", c.characteristics));
    EXPECT_EQ(IsPhysicalByClassKey(kTestAdapter), c.physical) << c.characteristics;
  }
  // Once the loop's last key is deleted, the answer is false again.
  EXPECT_FALSE(IsPhysicalByClassKey(kTestAdapter));
}

// Accepts exactly "xx-xx-xx-xx-xx-xx": 17 characters, '-' wherever i % 3 == 2 (2, 5, ..., 14) and
// lowercase hex everywhere else. For example, "00-1a-2b-3c-4d-5e" passes, while uppercase letters
// or ':' fail.
bool IsMacText(const std::string& text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = i % 3 == 2 ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) return false;
  }
  return true;
}

TEST(MachineIdentityWin32Test, IdentifierFromTheAdapterList) {
  std::vector<NetworkAdapter> adapters;
  const bool listed = ListNetworkAdapters(adapters);
  std::vector<std::string> macs;
  for (const NetworkAdapter& adapter : adapters) {
    EXPECT_FALSE(adapter.name.empty());
    EXPECT_EQ(adapter.address.size(), 6u);
    // Formats each adapter's 6-byte address as the identifier would show it, for the membership
    // check below.
    macs.push_back(FormatMacText(adapter.address));
  }

  // Drops any cached identifier so GetMachineId builds it afresh here; the later call checks that
  // the value is then kept.
  ForgetMachineIdForTesting();
  const std::string id = GetMachineId();
  // Without adapters (a machine without a network) GetAdaptersInfo fails.
  EXPECT_EQ(id.empty(), !listed || adapters.empty()) << id;
  std::vector<std::string> parts;
  // Splits id at each ':'; an empty id gives no parts, and "a:b" gives "a" and "b".
  for (size_t from = 0; !id.empty();) {
    const size_t at = id.find(':', from);
    // For the last part, at is npos, so the length npos - from runs past the end and substr takes
    // the rest.
    parts.push_back(id.substr(from, at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << id;
  for (const std::string& part : parts) {
    EXPECT_TRUE(IsMacText(part)) << id;
    EXPECT_NE(std::find(macs.begin(), macs.end(), part), macs.end()) << part;
  }
  // The same text for the rest of the process.
  EXPECT_EQ(GetMachineId(), id);
  if (listed && !adapters.empty()) {
    // The first 17 characters of FirstThreeMacs are the MAC of the first listed adapter.
    EXPECT_EQ(FirstThreeMacs().substr(0, 17), macs.front());
  }
}

TEST(MachineIdentityWin32Test, RegisteredEmailFromEitherView) {
  const std::wstring path = L"Software\\Orvane\\RegInfo\\Username";
  // Refuses to run when the key already exists, because the test would write its own Key value
  // there.
  ASSERT_FALSE(KeyExists(path)) << "a registered e-mail is already there";
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "");
  // Only read: neither view got the key.
  EXPECT_FALSE(KeyExists(path));
  EXPECT_FALSE(KeyExists(path, KEY_WOW64_64KEY));
  {
    // The 64-bit view answers a 64-bit process directly and a 32-bit one
    // when its own view has nothing.
    ScopedTestKey native(path, KEY_WOW64_64KEY);
    ASSERT_TRUE(native.Ok());
    ASSERT_TRUE(native.SetText(L"Key", L"native@example.com"));
    EXPECT_EQ(GetRegisteredEmail("Orvane"), "native@example.com");
    // 779 characters are returned and 780 give an empty text, so the length limit lies between the
    // two.
    ASSERT_TRUE(native.SetText(L"Key", std::wstring(779, L'a')));
    EXPECT_EQ(GetRegisteredEmail("Orvane"), std::string(779, 'a'));
    ASSERT_TRUE(native.SetText(L"Key", std::wstring(780, L'a')));
    EXPECT_EQ(GetRegisteredEmail("Orvane"), "");
#ifndef _WIN64
    // Only a 32-bit process has a view of its own beside the 64-bit one.
    ScopedTestKey own(path);
    ASSERT_TRUE(own.Ok());
    ASSERT_TRUE(own.SetText(L"Key", L"own@example.com"));
    EXPECT_EQ(GetRegisteredEmail("Orvane"), "own@example.com");
#endif
  }
  // Closing the scope deleted every key component it had created.
  EXPECT_FALSE(KeyExists(path, KEY_WOW64_64KEY));
}

TEST(FileSearchWin32Test, FindsMatchingNamesWithoutRegardToCase) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp) + L"orvane-search-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::vector<std::wstring> names;
  // An existing empty folder gives true with no names.
  EXPECT_TRUE(FindMatchingFiles(folder, L"*.exe", names));
  EXPECT_TRUE(names.empty());

  const wchar_t* const kFiles[] = {L"a.exe", L"B.EXE", L"c.txt", L"d.exe.txt"};
  for (const wchar_t* file : kFiles) {
    const HANDLE handle = CreateFileW((folder + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
  }
  // A trailing backslash on the folder is accepted, and the match ignores case. Only bare names
  // come back: a.exe and B.EXE, not c.txt or d.exe.txt. After sorting, "B.EXE" comes first because
  // 'B' sorts before 'a'.
  EXPECT_TRUE(FindMatchingFiles(folder + L"\\", L"*.exe", names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"B.EXE", L"a.exe"}));

  for (const wchar_t* file : kFiles) DeleteFileW((folder + L"\\" + file).c_str());
  RemoveDirectoryW(folder.c_str());
  // Once the folder is gone, the search returns false and clears the two names left from before.
  EXPECT_FALSE(FindMatchingFiles(folder, L"*.exe", names));
  EXPECT_TRUE(names.empty());
}

}  // namespace
