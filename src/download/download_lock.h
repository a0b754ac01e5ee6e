// The download lock: serialises chunk writes, verification and every walk or
// change of a downloader's range table and counters.
#pragma once
#include <mutex>

// It is recursive so that the event callback, called with the lock held, may
// still read the downloader's queries on the same thread.
using DownloadLock = std::recursive_mutex;

// Holds the download lock for one scope, waiting without time-out on entry.
class AutoMutex {
 public:
  explicit AutoMutex(DownloadLock& lock) : lock_(lock) { lock_.lock(); }
  ~AutoMutex() { lock_.unlock(); }
  AutoMutex(const AutoMutex&) = delete;
  AutoMutex& operator=(const AutoMutex&) = delete;

 private:
  DownloadLock& lock_;
};
