// Formatting of sizes, times and identifiers, byte for byte as the log, the
// window and the statistics show them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

std::string FormatSizeText(uint32_t bytes);
// Writes into a caller's buffer, clearing the whole buffer first.
void FormatSizeText(uint32_t bytes, char* buffer, size_t bufferSize);

struct LocalDateTime {
  int year, month, day, hour, minute, second;
};
LocalDateTime GetLocalDateTime();
std::string FormatDateTimeText(const LocalDateTime& when);
std::string FormatDateTimeText();  // now

std::string FormatDurationText(int64_t seconds);

std::string NewGuidText();
// 32 lower-case hex digits: MD5 of 1,024 bytes from the system's
// cryptographic random source. The last token is also kept process-wide.
std::string NewRandomToken();
std::string LastRandomToken();
