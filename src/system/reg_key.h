// CMyRegKey: one open registry key, closed when the object goes.
//
// Names and texts are narrow (ANSI). The product is a 32-bit program: keys
// are opened without a view flag, so on 64-bit Windows HKEY_LOCAL_MACHINE's
// SOFTWARE lies under WOW6432Node unless RegView::k64 is asked for.
//
// On the host the registry is the file "<root>/registry.reg" in the machine
// root, in the layout of a registry export (REGEDIT4): one "[ROOT\\path]"
// line per key, then its values ("name"="text", "name"=dword:0000002a) in the
// order they were first written. Key and value names are compared without
// regard to case. On an x64 stand-in machine the redirection of
// HKEY_LOCAL_MACHINE\\SOFTWARE to SOFTWARE\\WOW6432Node applies as above.
#pragma once
#include <cstdint>
#include <string>

enum class RegRoot { kLocalMachine, kCurrentUser };
// The registry view: the process's own, or KEY_WOW64_32KEY / KEY_WOW64_64KEY.
enum class RegView { kDefault, k32, k64 };

class CMyRegKey {
 public:
  CMyRegKey() = default;
  ~CMyRegKey();
  CMyRegKey(const CMyRegKey&) = delete;
  CMyRegKey& operator=(const CMyRegKey&) = delete;

  // RegCreateKeyExA: opens the key, creating it when missing (non-volatile,
  // all access). A key already open is closed first.
  bool Create(RegRoot root, const std::string& subKey, RegView view = RegView::kDefault);
  // RegOpenKeyA: opens an existing key with all access; never creates it.
  bool Open(RegRoot root, const std::string& subKey);
  // RegOpenKeyExA with KEY_READ: opens an existing key for reading only.
  bool OpenForRead(RegRoot root, const std::string& subKey, RegView view = RegView::kDefault);
  // Idempotent.
  void Close();
  bool IsOpen() const;
  const std::string& SubKeyName() const { return subKey_; }

  // REG_SZ, stored with its terminating NUL.
  bool WriteString(const std::string& name, const std::string& value);
  // REG_SZ through the wide call (RegSetValueExW), for texts such as paths
  // that the ANSI code page may not hold; readers of either kind see the
  // value. On the host the text is stored as UTF-8, as narrow texts are.
  bool WriteWideString(const std::string& name, const std::wstring& value);
  // REG_DWORD.
  bool WriteNumber(const std::string& name, uint32_t value);
  // A REG_SZ or REG_EXPAND_SZ value (string types only) read into a buffer of
  // `bufferBytes` bytes, the terminating NUL included: false when it is
  // missing, of another type or does not fit.
  bool ReadString(const std::string& name, std::string& value, size_t bufferBytes = 1024);
  // The same through the wide call (RegQueryValueExW) into a buffer of
  // `bufferUnits` UTF-16 units, the terminating NUL included.
  bool ReadWideString(const std::string& name, std::wstring& value, size_t bufferUnits = 1024);
  // A REG_DWORD value.
  bool ReadNumber(const std::string& name, uint32_t& value);
  bool DeleteValue(const std::string& name);
  // Values and sub-keys in enumeration order (RegEnumValueA, RegEnumKeyA);
  // false past the last.
  bool ValueNameAt(uint32_t index, std::string& name);
  bool SubKeyNameAt(uint32_t index, std::string& name);
  // RegQueryInfoKeyA's number of sub-keys.
  bool SubKeyCount(uint32_t& count);

  // RegDeleteKeyA: deletes a key that has no sub-keys.
  static bool DeleteKey(RegRoot root, const std::string& subKey);

 private:
  std::string subKey_;
  // The Windows HKEY; on the host the key's path in the registry file.
  void* handle_ = nullptr;
  std::string hostPath_;
  bool hostOpen_ = false;
  bool hostReadOnly_ = false;
};
