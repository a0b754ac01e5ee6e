// The server's stop signal. Every blocking wait of the server (accepting,
// reading a request, sending, holding a stalled connection, delays) polls
// the signal's descriptor, so raising it ends them all at once.
#pragma once
#include <atomic>
#include <chrono>

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool IsValid() const { return readFd_ >= 0; }
  // The read end of a pipe; it becomes readable, for good, once Raise runs.
  int Descriptor() const { return readFd_; }
  void Raise();
  bool IsRaised() const { return raised_.load(); }
  // Sleeps until `deadline`; false when the signal was raised first.
  bool SleepUntil(std::chrono::steady_clock::time_point deadline) const;

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  std::atomic<bool> raised_{false};
};
