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

// One entry per CA file; built by the first TLS connection that needs it,
// so that plain HTTP transfers never pay for it.
struct SharedStore {
  std::string caFile;  // empty: libcurl's built-in file and folder
  bool built = false;
  StorePtr store;  // null when nothing could be loaded
};

std::mutex g_storesLock;

SharedStore* EntryFor(const std::string& caFile) {
  static std::map<std::string, SharedStore> stores;
  std::lock_guard<std::mutex> hold(g_storesLock);
  SharedStore& entry = stores[caFile];
  entry.caFile = caFile;
  return &entry;
}

StorePtr BuildStore(const std::string& caFile) {
  StorePtr store(X509_STORE_new());
  if (!store) return store;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const char* file = caFile.empty() ? info->cainfo : caFile.c_str();
  const char* folder = caFile.empty() ? info->capath : nullptr;
  bool loaded = false;
  if (file != nullptr && *file != '\0') loaded = X509_STORE_load_file(store.get(), file) == 1;
  // A folder is looked up certificate by certificate as chains need them.
  if (folder != nullptr && *folder != '\0')
    loaded = X509_STORE_load_path(store.get(), folder) == 1 || loaded;
  if (!loaded) return nullptr;
  // As libcurl sets up its own stores: trusted certificates first, and an
  // intermediate in the store may anchor a chain.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

// Called by libcurl before each TLS handshake, after its own options.
CURLcode InstallStore(CURL*, void* sslContext, void* data) {
  auto* entry = static_cast<SharedStore*>(data);
  X509_STORE* store = nullptr;
  {
    // Held while building, so that connections starting together build
    // it once.
    std::lock_guard<std::mutex> hold(g_storesLock);
    if (!entry->built) {
      entry->store = BuildStore(entry->caFile);
      entry->built = true;
    }
    store = entry->store.get();
  }
  // Without roots nothing verifies: the transfer fails as with a CA file
  // libcurl cannot read.
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  // The context takes a reference; the store outlives every transfer.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

}  // namespace

bool UseSharedCaStore(CURL* curl, const std::string& caFile) {
  if (!CurlUsesOpenSsl()) return false;
  SharedStore* entry = EntryFor(caFile);
  if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &InstallStore) != CURLE_OK) return false;
  if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, entry) != CURLE_OK) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    return false;
  }
  // libcurl loads nothing itself; the callback hands every connection the
  // shared store before its handshake.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  return true;
}
