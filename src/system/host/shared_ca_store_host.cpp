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

// One entry per CA file; built by the first server certificate to verify,
// so that transfers that never get one never pay for it.
struct SharedStore {
  std::string caFile;  // empty: libcurl's built-in file and folder
  StorePtr store;      // null until a build loaded something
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

// The store of `entry`, built by the first caller that finds the CA file
// readable; null when nothing could be loaded. A failed build is not kept:
// the next verification reads the file again (it may have been put in
// place since), so one missing file does not fail the process's every
// later transfer.
X509_STORE* StoreOf(SharedStore* entry) {
  // Held while building, so that connections verifying together build it
  // once.
  std::lock_guard<std::mutex> hold(g_storesLock);
  if (!entry->store) entry->store = BuildStore(entry->caFile);
  return entry->store.get();
}

// Verifies the server's chain against the shared store, in place of
// OpenSSL's check against the connection's own (empty) store. The store is
// built only here, when a server has sent a certificate: an https attempt
// at a plain HTTP mirror (the survey's flag page) never builds it.
int VerifyChain(X509_STORE_CTX* connection, void* data) {
  X509_STORE* store = StoreOf(static_cast<SharedStore*>(data));
  if (store == nullptr) {
    // Without roots nothing verifies, as with a CA file libcurl cannot read.
    X509_STORE_CTX_set_error(connection, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    return 0;
  }
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> shared(X509_STORE_CTX_new(),
                                                                         &X509_STORE_CTX_free);
  if (!shared || X509_STORE_CTX_init(shared.get(), store, X509_STORE_CTX_get0_cert(connection),
                                     X509_STORE_CTX_get0_untrusted(connection)) != 1) {
    X509_STORE_CTX_set_error(connection, X509_V_ERR_OUT_OF_MEM);
    return 0;
  }
  // The connection's parameters (purpose, depth, security level, host when
  // set) on top of the store's flags. Without them the chain would be
  // checked without the host name: no verification at all.
  if (X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(shared.get()),
                             X509_STORE_CTX_get0_param(connection)) != 1) {
    X509_STORE_CTX_set_error(connection, X509_V_ERR_OUT_OF_MEM);
    return 0;
  }
  const int verified = X509_verify_cert(shared.get());
  X509_STORE_CTX_set_error(connection, X509_STORE_CTX_get_error(shared.get()));
  X509_STORE_CTX_set_error_depth(connection, X509_STORE_CTX_get_error_depth(shared.get()));
  if (STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(shared.get()))
    X509_STORE_CTX_set0_verified_chain(connection, chain);
  return verified == 1 ? 1 : 0;
}

// Called by libcurl before each TLS handshake, after its own options.
CURLcode InstallStore(CURL*, void* sslContext, void* data) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &VerifyChain, data);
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
  // libcurl loads nothing itself; every connection verifies its server's
  // chain against the shared store.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  return true;
}
