// The descriptor fetch of StartFromUrl: the descriptor at a URL fetched into
// a file beside the target, one attempt at a time, each into a fresh file
// over a fresh transfer (an attempt after a failed one starts from nothing).
// Not thread-safe: the engine calls it under its lock or from the one fetch
// thread.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>

#include "system/proxy_settings.h"

class DescriptorFetch {
 public:
  DescriptorFetch(std::string url, std::string path);
  ~DescriptorFetch();
  DescriptorFetch(const DescriptorFetch&) = delete;
  DescriptorFetch& operator=(const DescriptorFetch&) = delete;

  // Creates or truncates the file; false when it cannot be.
  bool Open();
  bool IsOpen() const { return file_ != nullptr; }
  // One attempt: the file opened afresh unless it is open and empty, then
  // the transfer into it; the libcurl result (CURLE_FAILED_INIT without a
  // file or a transfer). `cancel` ends the transfer.
  int Attempt(const std::atomic<bool>& cancel, const ProxySettings& proxy);
  // Closes the file; false when none was open.
  bool Close();

  const std::string& Url() const { return url_; }
  const std::string& Path() const { return path_; }

 private:
  static size_t Write(char* data, size_t size, size_t count, void* context);

  const std::string url_;
  const std::string path_;
  FILE* file_ = nullptr;
  bool written_ = false;
};
