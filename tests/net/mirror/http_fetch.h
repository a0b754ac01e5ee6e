// One HTTP transfer with libcurl for loopback tests: what came back (status,
// headers, body, libcurl's result) and how long it took. Every transfer has
// a time-out.
#pragma once
#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace mirror_test {

// With its defaults this is a plain GET with no Range header that may run for at most 10 s.
struct FetchOptions {
  bool head = false;                 // HEAD instead of GET
  std::string range;                 // CURLOPT_RANGE ("0-99"), empty = none
  std::vector<std::string> headers;  // extra raw header lines ("Range: bytes=0-1")
  std::string postBody;              // POST this body when not empty
  long timeoutMs = 10000;            // whole transfer
};

// `code` stays CURLE_FAILED_INIT when no libcurl handle could be made.
struct FetchResult {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  std::string body;
  // Storing names in lower case lets HasHeader and Header find them whatever case the server used.
  // When a name repeats, the later value replaces the earlier one.
  std::map<std::string, std::string> headers;  // names in lower case
  curl_off_t contentLength = -1;               // as libcurl read it; -1 when none was sent
  double seconds = 0;

  bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
  std::string Header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

namespace detail {

// Returning the full count means libcurl never sees a short write, so the body alone never ends
// the transfer early.
inline size_t AppendBody(char* data, size_t size, size_t count, void* result) {
  static_cast<FetchResult*>(result)->body.append(data, size * count);
  return size * count;
}

// libcurl calls this once per header line, including the status line and the blank line that ends
// the headers. That blank line has no colon and is skipped.
inline size_t TakeHeader(char* data, size_t size, size_t count, void* result) {
  auto& headers = static_cast<FetchResult*>(result)->headers;
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) headers.clear();  // a new answer (after "100 Continue")
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Leading spaces are skipped, so "Name:" with nothing after it gives an empty value.
    const size_t value = line.find_first_not_of(' ', colon + 1);
    headers[name] = value == std::string::npos ? "" : line.substr(value);
  }
  return size * count;
}

}  // namespace detail

inline FetchResult Fetch(const std::string& url, const FetchOptions& options = {}) {
  // As a function-local static, curl_global_init runs once, even when Fetch is first called from
  // several threads. If it fails, every Fetch returns the default result.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  FetchResult result;
  CURL* curl = initialised ? curl_easy_init() : nullptr;
  if (curl == nullptr) return result;
  curl_slist* headers = nullptr;
  for (const std::string& header : options.headers)
    headers = curl_slist_append(headers, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Time-outs must not rely on signals, because tests call Fetch from more than one thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // "*" bypasses any proxy set in the environment, so requests go straight to the loopback mirror.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  // Peer and host checks are off, so mirrors with any certificate still answer.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &detail::AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &detail::TakeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (options.head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!options.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, options.range.c_str());
  if (!options.postBody.empty()) {
    // libcurl does not copy this buffer. postBody lives in `options`, which outlasts
    // curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.postBody.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(options.postBody.size()));
  }
  const auto started = std::chrono::steady_clock::now();
  result.code = curl_easy_perform(curl);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The status stays 0 when no answer arrived before the time-out.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  // This is the length the answer announced, not the count of bytes that came; it is -1 when none
  // was sent.
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.contentLength);
  curl_easy_cleanup(curl);
  // The header list is freed only after cleanup, since the handle refers to it until then.
  curl_slist_free_all(headers);
  return result;
}

}  // namespace mirror_test
