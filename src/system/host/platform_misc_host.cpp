// Process-level services on the host: /proc for the module path, a profile
// (.ini) reader with the rules of GetPrivateProfileIntW, the machine root's
// environment, getrandom() for randomness and GUIDs.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/host/machine_root.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

std::wstring TrimWide(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  return LowerWide(a) == LowerWide(b);
}

// The value text of section/key of a profile file. Sections and keys are
// compared without regard to case; the first match wins.
bool ProfileValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                  std::wstring& value) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return false;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);  // UTF-8 byte-order mark
  const std::wstring text = AnsiToWide(bytes);
  const std::wstring wantedSection = TrimWide(section);
  const std::wstring wantedKey = TrimWide(key);
  bool inSection = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = TrimWide(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      const size_t close = line.find(L']');
      const std::wstring name =
          TrimWide(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      inSection = SameNoCase(name, wantedSection);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    if (!SameNoCase(TrimWide(line.substr(0, equals)), wantedKey)) continue;
    value = TrimWide(line.substr(equals + 1));
    return true;
  }
  return false;
}

// Leading decimal digits with an optional sign, as GetPrivateProfileIntW
// reads them: "12abc" is 12, "abc" is 0, "-7" is -7.
int LeadingInteger(const std::wstring& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > static_cast<int64_t>(UINT32_MAX)) value = UINT32_MAX;  // saturate, no overflow
  }
  // The call answers a 32-bit unsigned integer that callers take as int.
  const uint32_t bits = static_cast<uint32_t>(negative ? -value : value);
  return static_cast<int>(bits);
}

}  // namespace

std::wstring GetModuleFilePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::wstring();
  std::wstring path = AnsiToWide(std::string(buffer, static_cast<size_t>(length)));
  if (path.size() > kMaxPathChars) path.resize(kMaxPathChars);
  return path;
}

int ReadProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                   int defaultValue) {
  std::wstring value;
  // A key with an empty value answers the default, as a missing one does.
  if (!ProfileValue(file, section, key, value) || value.empty()) return defaultValue;
  return LeadingInteger(value);
}

bool GetEnvironmentText(const std::string& name, std::string& value) {
  std::string text;
  if (MachineSetting("env." + name, text)) {
    if (text.empty()) return false;  // the machine has it unset
    value = text;
    return true;
  }
  // 64-bit Windows names its native Program Files folder for 32-bit programs.
  if (name == "ProgramW6432" && IsX64System()) {
    value = MachineFolder("Program Files");
    return true;
  }
  const char* real = std::getenv(name.c_str());
  if (real == nullptr || real[0] == '\0') return false;
  value = real;
  return true;
}

bool FillCryptoRandom(void* buffer, size_t length) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const ssize_t got = getrandom(bytes, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool CreateGuid(GuidBytes& guid) {
  uint8_t bytes[16];
  if (!FillCryptoRandom(bytes, sizeof bytes)) return false;
  // A random (version 4, RFC 4122 variant) GUID, as CoCreateGuid makes.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  guid.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return true;
}
