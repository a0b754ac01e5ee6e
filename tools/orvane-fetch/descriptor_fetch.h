// The descriptor at a URL fetched into a file beside the target, one attempt
// at a time, each into a fresh file over a fresh transfer (an attempt after a
// failed one starts from nothing). The setup carries its descriptors; only
// this tool fetches one.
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

// Attempts of FetchDescriptor.
constexpr int kDescriptorFetchAttempts = 3;

// Fetches the descriptor at `url` into `path` (up to kDescriptorFetchAttempts
// attempts, through the system's proxy for the URL) and reads it into
// `text`. The libcurl result of the last attempt: CURLE_OK when `text` holds
// the descriptor, CURLE_FAILED_INIT when the file could not be made or read.
int FetchDescriptor(const std::string& url, const std::string& path, std::string& text);
