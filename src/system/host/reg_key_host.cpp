// CMyRegKey over the host's registry file.
#include <string>
#include <utility>

#include "system/host/registry_file.h"
#include "system/reg_key.h"
#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

// Inserted after SOFTWARE when HKEY_LOCAL_MACHINE is seen through the 32-bit view; a path already
// naming it is not redirected again.
constexpr char kWowNode[] = "WOW6432Node";

// Whole-string ASCII case-insensitive equality: true only when both strings end together, so
// "SOFTWAREX" does not match "SOFTWARE"; bytes outside A-Z must match exactly.
bool SameAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The key's full path in the registry file. A 32-bit program on 64-bit
// Windows sees HKEY_LOCAL_MACHINE\SOFTWARE\<key> at SOFTWARE\WOW6432Node\<key>
// unless it asks for the 64-bit view.
std::string FullPath(RegRoot root, const std::string& subKey, RegView view) {
  const std::string normal = hostreg::NormalizeKeyPath(subKey);
  const char* rootName =
      root == RegRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  // An empty or all-backslash sub-key names the root itself, which the registry file treats as
  // always existing.
  if (normal.empty()) return rootName;
  std::string path = normal;
  if (root == RegRoot::kLocalMachine && view != RegView::k64 && IsX64System()) {
    const size_t first = normal.find('\\');
    if (first != std::string::npos && SameAscii(normal.substr(0, first), "SOFTWARE")) {
      const size_t second = normal.find('\\', first + 1);
      // With no second backslash, second is npos and the length wraps, so substr takes the rest:
      // "SOFTWARE\Vendor" gives "Vendor".
      const std::string next = normal.substr(first + 1, second - first - 1);
      if (!SameAscii(next, kWowNode)) {
        // normal.substr(first) keeps its leading backslash: "SOFTWARE\Vendor\App" becomes
        // "SOFTWARE\WOW6432Node\Vendor\App". A bare "SOFTWARE" has no backslash and stays as it
        // is.
        path = normal.substr(0, first) + "\\" + kWowNode + normal.substr(first);
      }
    }
  }
  return std::string(rootName) + "\\" + path;
}

}  // namespace

CMyRegKey::~CMyRegKey() { Close(); }

bool CMyRegKey::Create(RegRoot root, const std::string& subKey, RegView view) {
  // Closing first means a failed create leaves the object closed rather than still on its previous
  // key.
  Close();
  const std::string path = FullPath(root, subKey, view);
  if (!hostreg::CreateKey(path)) return false;
  hostPath_ = path;
  subKey_ = subKey;
  hostOpen_ = true;
  hostReadOnly_ = false;
  return true;
}

// Opens for writing, always through the default view, and only when the key already exists.
bool CMyRegKey::Open(RegRoot root, const std::string& subKey) {
  Close();
  const std::string path = FullPath(root, subKey, RegView::kDefault);
  if (!hostreg::KeyExists(path)) return false;
  hostPath_ = path;
  subKey_ = subKey;
  hostOpen_ = true;
  hostReadOnly_ = false;
  return true;
}

// Like Open, but with a chosen view and marked read-only, so the write and delete-value methods
// return false.
bool CMyRegKey::OpenForRead(RegRoot root, const std::string& subKey, RegView view) {
  Close();
  const std::string path = FullPath(root, subKey, view);
  if (!hostreg::KeyExists(path)) return false;
  hostPath_ = path;
  subKey_ = subKey;
  hostOpen_ = true;
  hostReadOnly_ = true;
  return true;
}

void CMyRegKey::Close() {
  hostOpen_ = false;
  hostReadOnly_ = false;
  hostPath_.clear();
}

bool CMyRegKey::IsOpen() const { return hostOpen_; }

bool CMyRegKey::WriteString(const std::string& name, const std::string& value) {
  // Each write reloads and rewrites the registry file under its lock; the object holds only the
  // path.
  if (!hostOpen_ || hostReadOnly_) return false;
  hostreg::Value stored;
  stored.name = name;
  stored.text = value;
  return hostreg::SetValue(hostPath_, stored);
}

bool CMyRegKey::WriteWideString(const std::string& name, const std::wstring& value) {
  return WriteString(name, WideToAnsi(value));
}

bool CMyRegKey::WriteNumber(const std::string& name, uint32_t value) {
  if (!hostOpen_ || hostReadOnly_) return false;
  hostreg::Value stored;
  stored.name = name;
  stored.isNumber = true;
  stored.number = value;
  return hostreg::SetValue(hostPath_, stored);
}

bool CMyRegKey::ReadString(const std::string& name, std::string& value, size_t bufferBytes) {
  hostreg::Value stored;
  // A value stored as a number fails here, just as ReadNumber fails on text.
  if (!hostOpen_ || !hostreg::GetValue(hostPath_, name, stored) || stored.isNumber) return false;
  // The text is stored up to its first NUL; the NUL must fit in the buffer.
  const std::string text = stored.text.substr(0, stored.text.find('\0'));
  // bufferBytes counts the terminator: "abc" needs 4, so a buffer of 3 fails and value is left
  // unchanged.
  if (text.size() + 1 > bufferBytes) return false;
  value = text;
  return true;
}

bool CMyRegKey::ReadWideString(const std::string& name, std::wstring& value, size_t bufferUnits) {
  std::string text;
  // npos lifts the byte limit; the limit that applies is counted in UTF-16 units below.
  if (!ReadString(name, text, std::string::npos)) return false;
  std::wstring wide = AnsiToWide(text);
  // UTF-16 units, as the Windows buffer counts them.
  size_t units = 1;
  // Characters above 0xFFFF take a surrogate pair: "a" plus U+1F600 needs 1 + 1 + 2 = 4 units with
  // the terminator.
  for (wchar_t c : wide) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  if (units > bufferUnits) return false;
  value = std::move(wide);
  return true;
}

bool CMyRegKey::ReadNumber(const std::string& name, uint32_t& value) {
  hostreg::Value stored;
  if (!hostOpen_ || !hostreg::GetValue(hostPath_, name, stored) || !stored.isNumber) return false;
  value = stored.number;
  return true;
}

bool CMyRegKey::DeleteValue(const std::string& name) {
  if (!hostOpen_ || hostReadOnly_) return false;
  return hostreg::DeleteValue(hostPath_, name);
}

// Each call reloads the file, so a value added or deleted between calls shifts the indexes that
// follow.
bool CMyRegKey::ValueNameAt(uint32_t index, std::string& name) {
  return hostOpen_ && hostreg::ValueNameAt(hostPath_, index, name);
}

bool CMyRegKey::SubKeyNameAt(uint32_t index, std::string& name) {
  return hostOpen_ && hostreg::SubKeyNameAt(hostPath_, index, name);
}

bool CMyRegKey::SubKeyCount(uint32_t& count) {
  return hostOpen_ && hostreg::SubKeyCount(hostPath_, count);
}

// Needs no open key; it uses the default view, so when IsX64System holds, a key under
// HKEY_LOCAL_MACHINE\SOFTWARE is deleted under WOW6432Node.
bool CMyRegKey::DeleteKey(RegRoot root, const std::string& subKey) {
  return hostreg::DeleteKey(FullPath(root, subKey, RegView::kDefault));
}
