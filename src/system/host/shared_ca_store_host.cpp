#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "system/shared_ca_store.h"

namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// libcurl's TLS library is the OpenSSL this file is built against.
bool CurlUsesOpenSsl() {
  static const bool openssl = [] {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::strncmp(info->ssl_version, "OpenSSL/", 8) == 0;
  }();
  return openssl;
}

// The store of `caFile` (empty: libcurl's built-in file and folder), built
// on first use; null when nothing could be loaded.
X509_STORE* StoreFor(const std::string& caFile) {
  static std::mutex lock;
  static std::map<std::string, StorePtr> stores;
  // Held while building, so that transfers starting together build it once.
  std::lock_guard<std::mutex> hold(lock);
  auto found = stores.find(caFile);
  if (found != stores.end()) return found->second.get();
  StorePtr store(X509_STORE_new());
  bool loaded = false;
  if (store) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const char* file = caFile.empty() ? info->cainfo : caFile.c_str();
    const char* folder = caFile.empty() ? info->capath : nullptr;
    if (file != nullptr && *file != '\0') loaded = X509_STORE_load_file(store.get(), file) == 1;
    // A folder is looked up certificate by certificate as chains need them.
    if (folder != nullptr && *folder != '\0')
      loaded = X509_STORE_load_path(store.get(), folder) == 1 || loaded;
    // As libcurl sets up its own stores: trusted certificates first, and an
    // intermediate in the store may anchor a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  }
  if (!loaded) store.reset();
  X509_STORE* kept = store.get();
  stores.emplace(caFile, std::move(store));
  return kept;
}

CURLcode InstallStore(CURL*, void* sslContext, void* store) {
  // The context takes a reference; the store outlives every transfer.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

}  // namespace

bool UseSharedCaStore(CURL* curl, const std::string& caFile) {
  if (!CurlUsesOpenSsl()) return false;
  X509_STORE* store = StoreFor(caFile);
  if (store == nullptr) return false;
  if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &InstallStore) != CURLE_OK) return false;
  if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, store) != CURLE_OK) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    return false;
  }
  // libcurl loads nothing itself; the callback hands every connection the
  // shared store before its handshake.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  return true;
}
