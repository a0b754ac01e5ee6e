// The install log: one append-only text file that every part of the setup
// writes time-stamped lines to, mirrored to an optional line sink.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using LogLineSink = int (*)(const char* text);
using LogTickSource = uint32_t (*)();

class ILog {
 public:
  explicit ILog(LogTickSource tickSource = nullptr);
  virtual ~ILog() = default;
  ILog(const ILog&) = delete;
  ILog& operator=(const ILog&) = delete;

  // Stores the path, restarts the clock and appends the section header.
  int Init(const std::wstring& path);
  void SetLineSink(LogLineSink sink);
  // Appends prefix + text + line end, then hands the text to the sink.
  void WriteLine(const char* text);
  // "%02d:%02d:%02d : " of the run time since Init.
  std::string TimePrefix() const;

  const std::wstring& Path() const { return path_; }

 private:
  // Appends bytes to the file, creating its folder chain when the file is
  // missing. False when the file cannot be opened.
  bool Append(const std::string& bytes);

  std::wstring path_;
  uint32_t startTick_ = 0;
  LogLineSink lineSink_ = nullptr;
  LogTickSource tickSource_;
  // Whole lines under concurrent writers: one writer at a time.
  std::mutex fileLock_;
};

ILog& GetLog();

// Longest message WriteLog passes on; longer ones are cut.
constexpr size_t kMaxLogMessage = 12999;

// printf-style log line through GetLog().
void WriteLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// While one is alive, WriteLog lines of the thread that made it are kept in
// `lines` instead of being written; the owner writes them later, in the
// order it chooses. Work done in parallel then logs as if it ran one step
// after another. Deferrals do not nest.
class ScopedLogDeferral {
 public:
  explicit ScopedLogDeferral(std::vector<std::string>& lines);
  ~ScopedLogDeferral();
  ScopedLogDeferral(const ScopedLogDeferral&) = delete;
  ScopedLogDeferral& operator=(const ScopedLogDeferral&) = delete;
};
