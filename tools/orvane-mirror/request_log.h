// The request log: one line per request, written when its answer has ended,
// so that tests and scripts can see what a client fetched and how it ended.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

struct LogEntry {
  std::string method;  // empty when no request line was read
  std::string path;
  std::string range;        // the Range header, empty when absent
  int status = 0;           // 0 when nothing was answered
  uint64_t bytes = 0;       // body bytes sent
  std::string end;          // how the exchange ended: "ok", "cut", "stalled", ...
  uint64_t connection = 0;  // the connection's number in the order of acceptance, from 1
  int64_t atMs = 0;         // when the connection was accepted, since the server started
  int64_t tookMs = 0;
  std::string peer;
  std::string detail;  // why the exchange failed, when there is more to say than `end`
};

// "METHOD PATH range=R status=S bytes=N end=E conn=C at=MS took=MS peer=ADDR:PORT",
// followed by " detail=D" when there is a detail; empty fields are "-",
// spaces, '%' and control characters are %XX-escaped.
std::string FormatLogEntry(const LogEntry& entry);

class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Appends to the file at `path`; without a call the log goes to stderr.
  bool Open(const std::string& path, std::string& error);
  void Write(const LogEntry& entry);

 private:
  std::mutex mutex_;
  FILE* file_ = nullptr;  // null = standard error
};
