#include "system/install_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/file_io.h"
#include "system/tick_count.h"

namespace {

constexpr char kSectionHeader[] = "\n\n----------------------------------------\n";
constexpr char kInitLine[] = "00:00:00 : Init Log OK.\n";

}  // namespace

ILog::ILog(LogTickSource tickSource) : tickSource_(tickSource ? tickSource : &GetTickCount32) {}

int ILog::Init(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(fileLock_);
  path_ = path;
  startTick_ = tickSource_();
  file_.reset();
  std::string error;
  if (!path_.empty()) file_ = HeldFile::OpenForWriting(path_, error);
  Append(std::string(kSectionHeader) + kInitLine);
  return 1;
}

void ILog::SetLineSink(LogLineSink sink) { lineSink_ = sink; }

std::string ILog::TimePrefix() const {
  // Unsigned arithmetic: the 49.7-day wrap of the tick count does no harm.
  const uint32_t elapsed = (tickSource_() - startTick_) / 1000u;
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d : ", static_cast<int>(elapsed / 3600),
                static_cast<int>((elapsed % 3600) / 60), static_cast<int>(elapsed % 60));
  return text;
}

void ILog::WriteLine(const char* text) {
  if (text == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(fileLock_);
    if (!path_.empty()) {
      std::string line = TimePrefix();
      line += text;
      line += '\n';
      Append(line);
    }
  }
  if (const LogLineSink sink = lineSink_.load()) sink(text);
}

bool ILog::Append(const std::string& bytes) {
  if (!file_) return false;
  // One writer (fileLock_), and the share mode keeps every other one out:
  // the end of the file is where this line goes.
  const std::string stored = TextFileBytes(bytes);
  std::string error;
  return file_->WriteAt(file_->Size(), stored.data(), stored.size(), error);
}

ILog& GetLog() {
  // Created on first use, never destroyed: workers may log until the process ends.
  static ILog* const log = new ILog();
  return *log;
}

namespace {
thread_local std::vector<std::string>* t_deferredLines = nullptr;
}  // namespace

ScopedLogDeferral::ScopedLogDeferral(std::vector<std::string>& lines) { t_deferredLines = &lines; }

ScopedLogDeferral::~ScopedLogDeferral() { t_deferredLines = nullptr; }

void WriteLog(const char* format, ...) {
  std::vector<char> buffer(kMaxLogMessage + 1, '\0');
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the message at 12,999 characters and terminates it.
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (t_deferredLines != nullptr) {
    t_deferredLines->emplace_back(buffer.data());
    return;
  }
  GetLog().WriteLine(buffer.data());
}
