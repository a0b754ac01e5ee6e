#include "download/curl_tls.h"

#include <mutex>

#include "config/site_settings.h"

namespace {

// Transfers start on many threads while a test may set its CA file.
std::mutex g_caLock;
std::string g_testCaFile;

}  // namespace

std::string TlsCaFile() {
  std::lock_guard<std::mutex> hold(g_caLock);
  return g_testCaFile.empty() ? std::string(site::kTlsCaFile) : g_testCaFile;
}

void SetTlsCaFileForTesting(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_caLock);
  g_testCaFile = path;
}

CURLcode ApplyTlsOptions(CURL* curl) {
  CURLcode first = CURLE_OK;
  auto set = [curl, &first](CURLoption option, auto value) {
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (first == CURLE_OK) first = result;
  };
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  // libcurl copies string options, so the local copy may go.
  const std::string caFile = TlsCaFile();
  if (!caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());
  return first;
}
