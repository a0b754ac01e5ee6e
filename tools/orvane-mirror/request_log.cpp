/*
 * Formats one line per exchange and appends it to a file or to standard error, one writer at a
 * time under a mutex.
 */
#include "request_log.h"

#include <cerrno>
#include <cstring>

namespace {

std::string Field(const std::string& text) {
  if (text.empty()) return "-";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Bytes up to space, '%' and bytes from 127 up become %XX, so a line splits cleanly at its
    // spaces: "a b" becomes a%20b.
    if (c <= ' ' || c == '%' || c >= 127) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string FormatLogEntry(const LogEntry& entry) {
  return Field(entry.method) + " " + Field(entry.path) + " range=" + Field(entry.range) +
         " status=" + (entry.status > 0 ? std::to_string(entry.status) : "-") +
         " bytes=" + std::to_string(entry.bytes) + " end=" + Field(entry.end) +
         " conn=" + std::to_string(entry.connection) + " at=" + std::to_string(entry.atMs) +
         " took=" + std::to_string(entry.tookMs) + " peer=" + Field(entry.peer) +
         (entry.detail.empty() ? "" : " detail=" + Field(entry.detail));
}

RequestLog::~RequestLog() {
  if (file_ != nullptr) fclose(file_);
}

bool RequestLog::Open(const std::string& path, std::string& error) {
  FILE* file = fopen(path.c_str(), "ae");
  if (file == nullptr) {
    error = "cannot open log " + path + ": " + std::strerror(errno);
    return false;
  }
  // The file is opened before the lock is taken, so a failed open leaves the current log in use;
  // the swap under the lock keeps writers off a closed file.
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) fclose(file_);
  file_ = file;
  return true;
}

void RequestLog::Write(const LogEntry& entry) {
  const std::string line = FormatLogEntry(entry) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  FILE* out = file_ != nullptr ? file_ : stderr;
  fwrite(line.data(), 1, line.size(), out);
  // Each line is flushed at once, so readers see it as soon as the exchange is logged.
  fflush(out);
}
