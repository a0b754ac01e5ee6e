/*
 * Posts a JSON body with libcurl, reusing one easy handle for up to kPostJsonAttempts attempts.
 * The answer goes through AppendCappedAnswer into the caller's string. Headers, body and the
 * common transfer options are set once before the loop, and the handle and header list are freed
 * by their owners on every return path.
 */
#include "stats/json_post.h"

#include <curl/curl.h>

#include <memory>

#include "stats/capped_answer.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"

namespace {

constexpr char kUserAgent[] = "utilities";

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

}  // namespace

bool PostJson(const std::string& url, const std::string& body, std::string& response,
              std::string& errorText, WebStatsLogCallback log, const std::atomic<bool>* cancel) {
  EnsureCurlGlobalInit();
  CurlEasy handle(curl_easy_init());
  if (!handle) {
    errorText = curl_easy_strerror(CURLE_FAILED_INIT);
    if (log != nullptr) log("error curl post: %s\n", errorText.c_str());
    return false;
  }
  CURL* curl = handle.get();

  // If this first append fails, the list is null and the request goes out without custom headers.
  CurlSlist headers(curl_slist_append(nullptr, "Content-Type: application/json"));
  // Appending to a list keeps its head; on failure the list stays as it was.
  if (headers) curl_slist_append(headers.get(), "charsets: utf-8");

  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  // CURLOPT_POSTFIELDS does not copy the body, so `body` must stay alive until the last attempt
  // ends; the explicit size spares libcurl a strlen.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  TransferOptions options;
  options.url = url;
  options.userAgent = kUserAgent;
  options.timeoutSeconds = kPostJsonTimeoutSeconds;
  options.cancel = cancel;
  ApplyTransferOptions(curl, options);
  curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendCappedAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);

  // Starts as the cancel result, so a cancel seen before the first attempt is reported as an
  // aborted transfer.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (int attempt = 0; attempt < kPostJsonAttempts; ++attempt) {
    if (cancel != nullptr && cancel->load()) break;
    response.clear();
    result = PerformTransfer(curl, options);
    if (result == CURLE_OK) return true;
  }
  errorText = curl_easy_strerror(result);
  if (log != nullptr) log("error curl post: %s\n", errorText.c_str());
  return false;
}
