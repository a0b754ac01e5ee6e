// libcurl easy handles owned by a unique_ptr, and the one-time global set-up.
#pragma once
#include <curl/curl.h>

#include <memory>

struct CurlEasyDeleter {
  void operator()(CURL* handle) const {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// curl_global_init, once per process, before the first handle is made.
void EnsureCurlGlobalInit();
