// The install log: one append-only text file that every part of the setup
// writes time-stamped lines to, mirrored to an optional line sink.
//
// The file lies under the user's Documents, which the user's own processes
// can write: it is opened once, by Init, as a held file (no link at its name
// or on its way, one link only, no second writer) and every line goes
// through that handle, so a link planted later sends no line elsewhere.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/held_file.h"

using LogLineSink = int (*)(const char* text);
using LogTickSource = uint32_t (*)();

class ILog {
 public:
  explicit ILog(LogTickSource tickSource = nullptr);
  virtual ~ILog() = default;
  ILog(const ILog&) = delete;
  ILog& operator=(const ILog&) = delete;

  // Stores the path, restarts the clock, opens and holds the file (making it
  // when missing; its folder must exist) and appends the section header. A
  // file that cannot be held (a link in the way, another writer) takes no
  // line: the sink still hears them.
  int Init(const std::wstring& path);
  void SetLineSink(LogLineSink sink);
  // Appends prefix + text + line end, then hands the text to the sink.
  void WriteLine(const char* text);
  // "%02d:%02d:%02d : " of the run time since Init.
  std::string TimePrefix() const;

  const std::wstring& Path() const { return path_; }

 private:
  // Appends bytes (line ends as the platform's text files have them) to the
  // held file. False when there is none or the write fails.
  bool Append(const std::string& bytes);

  std::wstring path_;
  std::unique_ptr<HeldFile> file_;  // (fileLock_)
  uint32_t startTick_ = 0;
  // Set by one thread while workers log: read and written whole.
  std::atomic<LogLineSink> lineSink_{nullptr};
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
