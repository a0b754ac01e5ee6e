/*
 * Fetches the descriptor at one URL into a file through libcurl, one attempt at a time, and
 * FetchDescriptor reads the finished file back as text. Open creates or truncates the file.
 * Attempt builds a fresh easy handle whose write callback appends to that file and whose progress
 * callback polls the cancel flag. Close flushes and releases the file. Write and Attempt share the
 * written_ flag, which tells Attempt that the file holds bytes from an earlier attempt and must be
 * truncated first.
 */
#include "descriptor_fetch.h"

#include <curl/curl.h>

#include <utility>

#include "download/curl_mirror_prober.h"
#include "download/range_transfer.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/file_io.h"
#include "system/text_convert.h"

namespace {

constexpr char kDescriptorUserAgent[] = "Lavf/55.13.102";

// A nonzero answer from the progress callback makes libcurl abort the transfer, so raising the
// flag ends the running Attempt.
int CancelCheck(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

}  // namespace

DescriptorFetch::DescriptorFetch(std::string url, std::string path)
    : url_(std::move(url)), path_(std::move(path)) {}

DescriptorFetch::~DescriptorFetch() { Close(); }

bool DescriptorFetch::Open() {
  Close();
  file_ = std::fopen(path_.c_str(), "wb");
  written_ = false;
  return file_ != nullptr;
}

bool DescriptorFetch::Close() {
  if (file_ == nullptr) return false;
  std::fclose(file_);
  file_ = nullptr;
  return true;
}

// Returns the bytes written; anything short of size*count makes libcurl fail the transfer with a
// write error, including the 0 returned when no file is open.
size_t DescriptorFetch::Write(char* data, size_t size, size_t count, void* context) {
  auto* self = static_cast<DescriptorFetch*>(context);
  if (self->file_ == nullptr) return 0;
  self->written_ = true;
  return std::fwrite(data, size, count, self->file_) * size;
}

int DescriptorFetch::Attempt(const std::atomic<bool>& cancel, const ProxySettings& proxy) {
  // Every attempt after one that wrote starts from an empty file.
  if (file_ == nullptr || written_) {
    if (!Open()) return CURLE_FAILED_INIT;
  }
  EnsureCurlGlobalInit();
  CurlEasy handle(curl_easy_init());
  if (!handle) return CURLE_FAILED_INIT;
  CURL* curl = handle.get();
  TransferOptions options;
  options.url = url_;
  options.userAgent = kDescriptorUserAgent;
  options.timeoutSeconds = kRangeTimeoutSeconds;
  options.connectTimeoutSeconds = kSurveyConnectTimeoutSeconds;
  options.followRedirects = true;
  options.proxy = &proxy;
  ApplyTransferOptions(curl, options);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DescriptorFetch::Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // Progress callbacks only run with CURLOPT_NOPROGRESS off; without this line the cancel flag
  // would never be seen.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CancelCheck);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kRangeLowSpeedLimit);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kRangeLowSpeedTime);
  // An error page is never a descriptor.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  return PerformTransfer(curl, options);
}

int FetchDescriptor(const std::string& url, const std::string& path, std::string& text) {
  DescriptorFetch fetch(url, path);
  if (!fetch.Open()) return CURLE_FAILED_INIT;
  const std::atomic<bool> never{false};
  int result = CURLE_FAILED_INIT;
  for (int attempt = 0; attempt < kDescriptorFetchAttempts; ++attempt) {
    result = fetch.Attempt(never, ProxySettings());
    // CURLE_FAILED_INIT means the file or the handle could not be made, which a repeat would not
    // mend, so only other failures are retried.
    if (result == CURLE_OK || result == CURLE_FAILED_INIT) break;
  }
  // Closing flushes the stdio buffer, so ReadWholeFile sees every byte that was written.
  fetch.Close();
  if (result != CURLE_OK) return result;
  return ReadWholeFile(AnsiToWide(path), text) ? CURLE_OK : CURLE_FAILED_INIT;
}
