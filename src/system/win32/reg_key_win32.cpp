// CMyRegKey over the Windows registry's narrow calls.
#include <windows.h>

#include <vector>

#include "system/reg_key.h"
#include "system/text_convert.h"

namespace {

// Any root other than kLocalMachine is the current user's hive.
HKEY RootKey(RegRoot root) {
  return root == RegRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// kDefault adds no flag, so the key is seen in the process's own registry view.
REGSAM ViewFlag(RegView view) {
  switch (view) {
    case RegView::k32:
      return KEY_WOW64_32KEY;
    case RegView::k64:
      return KEY_WOW64_64KEY;
    case RegView::kDefault:
      break;
  }
  return 0;
}

// Longest value name the registry allows, its NUL included.
constexpr DWORD kMaxValueNameChars = 16384;
// Longest key name, its NUL included.
constexpr DWORD kMaxKeyNameChars = 256;

}  // namespace

CMyRegKey::~CMyRegKey() { Close(); }

bool CMyRegKey::Create(RegRoot root, const std::string& subKey, RegView view) {
  // Any key already held is closed first, so one object holds at most one handle; on failure it
  // then holds none.
  Close();
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opens the key if it exists, else makes it, with full access in the chosen view.
  if (RegCreateKeyExA(RootKey(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | ViewFlag(view), nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    return false;
  }
  handle_ = key;
  subKey_ = subKey;
  return true;
}

bool CMyRegKey::Open(RegRoot root, const std::string& subKey) {
  Close();
  HKEY key = nullptr;
  // The legacy open takes no view or access argument.
  if (RegOpenKeyA(RootKey(root), subKey.c_str(), &key) != ERROR_SUCCESS) return false;
  handle_ = key;
  subKey_ = subKey;
  return true;
}

bool CMyRegKey::OpenForRead(RegRoot root, const std::string& subKey, RegView view) {
  Close();
  HKEY key = nullptr;
  // Read access only: the write and delete calls below fail on a key opened here.
  if (RegOpenKeyExA(RootKey(root), subKey.c_str(), 0, KEY_READ | ViewFlag(view), &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  handle_ = key;
  subKey_ = subKey;
  return true;
}

void CMyRegKey::Close() {
  if (handle_ != nullptr) RegCloseKey(static_cast<HKEY>(handle_));
  // Reset even when nothing was open, so Close can be called any number of times.
  handle_ = nullptr;
}

bool CMyRegKey::IsOpen() const { return handle_ != nullptr; }

bool CMyRegKey::WriteString(const std::string& name, const std::string& value) {
  if (handle_ == nullptr) return false;
  // The size is in bytes and counts the NUL: "abc" is stored as 4 bytes.
  return RegSetValueExA(static_cast<HKEY>(handle_), name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool CMyRegKey::WriteWideString(const std::string& name, const std::wstring& value) {
  if (handle_ == nullptr) return false;
  const std::wstring wideName = AnsiToWide(name);
  // Bytes again, two per character plus the NUL: L"ab" is 6 bytes.
  return RegSetValueExW(static_cast<HKEY>(handle_), wideName.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool CMyRegKey::WriteNumber(const std::string& name, uint32_t value) {
  if (handle_ == nullptr) return false;
  const DWORD number = value;
  return RegSetValueExA(static_cast<HKEY>(handle_), name.c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&number), sizeof number) == ERROR_SUCCESS;
}

bool CMyRegKey::ReadString(const std::string& name, std::string& value, size_t bufferBytes) {
  if (handle_ == nullptr || bufferBytes == 0) return false;
  std::vector<char> buffer(bufferBytes + 1, '\0');  // one more for a value stored without NUL
  DWORD type = 0;
  // The call is given only `bufferBytes`, so a longer value fails with more-data and the method
  // answers false.
  DWORD size = static_cast<DWORD>(bufferBytes);
  if (RegQueryValueExA(static_cast<HKEY>(handle_), name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  // Only text types pass; an expandable string comes back with its variables unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  const std::string text(buffer.data(), size);
  // `size` counts the stored NUL, if any, so the text is cut at the first NUL: "abc\0" with size 4
  // gives "abc".
  value = text.substr(0, text.find('\0'));
  return true;
}

bool CMyRegKey::ReadWideString(const std::string& name, std::wstring& value, size_t bufferUnits) {
  if (handle_ == nullptr || bufferUnits == 0) return false;
  std::vector<wchar_t> buffer(bufferUnits + 1, L'\0');  // one more for a value without NUL
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(bufferUnits * sizeof(wchar_t));
  const std::wstring wideName = AnsiToWide(name);
  if (RegQueryValueExW(static_cast<HKEY>(handle_), wideName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Bytes become characters; an odd trailing byte is dropped.
  const std::wstring text(buffer.data(), size / sizeof(wchar_t));
  value = text.substr(0, text.find(L'\0'));
  return true;
}

bool CMyRegKey::ReadNumber(const std::string& name, uint32_t& value) {
  if (handle_ == nullptr) return false;
  DWORD type = 0;
  DWORD number = 0;
  DWORD size = sizeof number;
  // Only a four-byte REG_DWORD counts; any other type or size answers false and leaves `value` as
  // it was.
  if (RegQueryValueExA(static_cast<HKEY>(handle_), name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof number) {
    return false;
  }
  value = number;
  return true;
}

bool CMyRegKey::DeleteValue(const std::string& name) {
  return handle_ != nullptr &&
         RegDeleteValueA(static_cast<HKEY>(handle_), name.c_str()) == ERROR_SUCCESS;
}

bool CMyRegKey::ValueNameAt(uint32_t index, std::string& name) {
  if (handle_ == nullptr) return false;
  std::vector<char> buffer(kMaxValueNameChars, '\0');
  DWORD length = kMaxValueNameChars;
  // `length` goes in as the buffer's characters and comes back as the name's, without NUL; an
  // index past the last value fails with no-more-items.
  if (RegEnumValueA(static_cast<HKEY>(handle_), index, buffer.data(), &length, nullptr, nullptr,
                    nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  name.assign(buffer.data(), length);
  return true;
}

bool CMyRegKey::SubKeyNameAt(uint32_t index, std::string& name) {
  if (handle_ == nullptr) return false;
  char buffer[kMaxKeyNameChars] = {};
  // Key names are at most 255 characters, so the buffer holds any of them with its NUL; indexes
  // follow the key's current contents, so keys added or removed meanwhile shift them.
  if (RegEnumKeyA(static_cast<HKEY>(handle_), index, buffer, kMaxKeyNameChars) != ERROR_SUCCESS) {
    return false;
  }
  name = buffer;
  return true;
}

bool CMyRegKey::SubKeyCount(uint32_t& count) {
  if (handle_ == nullptr) return false;
  DWORD subKeys = 0;
  // Only the subkey count is asked for, and it can be stale once keys change.
  if (RegQueryInfoKeyA(static_cast<HKEY>(handle_), nullptr, nullptr, nullptr, &subKeys, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  count = subKeys;
  return true;
}

bool CMyRegKey::DeleteKey(RegRoot root, const std::string& subKey) {
  // Works on the root, not on the held key; the legacy call removes only a key with no subkeys.
  return RegDeleteKeyA(RootKey(root), subKey.c_str()) == ERROR_SUCCESS;
}
