/*
 * Implements the stop signal as a pipe whose read end turns readable once, so pollers in any
 * thread can wait on it alongside their own descriptors.
 */
#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

StopSignal::StopSignal() {
  int fds[2];
  // If the pipe cannot be made, both ends stay -1 and IsValid reports false.
  if (pipe2(fds, O_CLOEXEC) == 0) {
    readFd_ = fds[0];
    writeFd_ = fds[1];
  }
}

StopSignal::~StopSignal() {
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0) close(writeFd_);
}

void StopSignal::Raise() {
  // Only the first Raise writes the byte; later calls return at once.
  if (raised_.exchange(true)) return;
  // The byte is never read, so the read end stays readable for every poller.
  const char byte = 1;
  while (write(writeFd_, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool StopSignal::SleepUntil(std::chrono::steady_clock::time_point deadline) const {
  using std::chrono::steady_clock;
  for (;;) {
    if (IsRaised()) return false;
    const auto now = steady_clock::now();
    if (now >= deadline) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd entry{readFd_, POLLIN, 0};
    // Waits are split into polls of at most 60 seconds. The remaining time is rounded up to whole
    // milliseconds so the poll does not wake just before the deadline.
    const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return false;
  }
}
