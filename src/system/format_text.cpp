#include "system/format_text.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "system/md5.h"
#include "system/platform_misc.h"

namespace {

constexpr size_t kMaxFormattedSize = 128;  // 127 characters and the terminator
constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * 1024;
constexpr size_t kTokenSourceBytes = 1024;

// The last random token, handed out as copies.
std::mutex& TokenLock() {
  static std::mutex lock;
  return lock;
}
std::string& LastToken() {
  static std::string token;
  return token;
}

void FillTokenSource(uint8_t* bytes, size_t length) {
  if (FillCryptoRandom(bytes, length)) return;
  // The system source failed (it practically never does): take the library's
  // non-deterministic device rather than a fixed pattern.
  std::random_device device;
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(device());
}

}  // namespace

std::string FormatSizeText(uint32_t bytes) {
  char text[kMaxFormattedSize];
  if (bytes > kMiB) {
    std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(bytes) / kMiB);
  } else if (bytes > kKiB) {
    std::snprintf(text, sizeof text, "%.2fKB", static_cast<double>(bytes) / kKiB);
  } else {
    std::snprintf(text, sizeof text, "%dByte", static_cast<int>(bytes));
  }
  return text;
}

void FormatSizeText(uint32_t bytes, char* buffer, size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return;
  std::memset(buffer, 0, bufferSize);
  const std::string text = FormatSizeText(bytes);
  std::snprintf(buffer, bufferSize, "%s", text.c_str());
}

std::string FormatDateTimeText(const LocalDateTime& when) {
  char text[kMaxFormattedSize];
  std::snprintf(text, sizeof text, "%d-%02d-%02d_%02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

std::string FormatDateTimeText() { return FormatDateTimeText(GetLocalDateTime()); }

std::string FormatDurationText(int64_t seconds) {
  if (seconds < 0) return std::string();
  char text[kMaxFormattedSize];
  // Hours are not limited to two digits.
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02d:%02d", seconds / 3600,
                static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60));
  return text;
}

std::string NewGuidText() {
  GuidBytes guid{};
  if (!CreateGuid(guid)) return std::string();
  char text[33];
  std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

std::string NewRandomToken() {
  // The token identifies one installation towards the product, so it is
  // drawn from the system's cryptographic source, never from a generator
  // whose sequence could repeat between runs.
  std::array<uint8_t, kTokenSourceBytes> source{};
  FillTokenSource(source.data(), source.size());
  const std::string token = DigestToHex(Md5Digest(source.data(), source.size()), false);
  std::lock_guard<std::mutex> hold(TokenLock());
  LastToken() = token;
  return token;
}

std::string LastRandomToken() {
  std::lock_guard<std::mutex> hold(TokenLock());
  return LastToken();
}
