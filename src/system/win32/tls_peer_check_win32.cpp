#include <windows.h>

#include "system/tls_peer_check.h"
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "system/install_log.h"
#include "system/win32/certificate_host_name.h"

namespace {

// Revocation from what the system has cached only, no retrieval over the
// network: a transfer's time limit (4 s for the survey's requests) would be
// spent waiting for an unreachable revocation source, and Schannel's own
// validation, where Windows makes it, checks revocation online already.
constexpr DWORD kChainFlags = CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                              CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY |
                              CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;

// SECURITY_FLAG_IGNORE_REVOCATION of the SSL policy's checks (wininet.h).
constexpr DWORD kIgnoreRevocation = 0x00000080;

struct CertificateHolder {
  PCCERT_CONTEXT context = nullptr;
  ~CertificateHolder() {
    if (context != nullptr) CertFreeCertificateContext(context);
  }
};

struct ChainHolder {
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  ~ChainHolder() {
    if (chain != nullptr) CertFreeCertificateChain(chain);
  }
};

// The host of `url` as the certificate must name it (an IPv6 address
// without its brackets); empty when the URL has none.
std::string HostOf(const char* url) {
  std::string host;
  CURLU* parts = curl_url();
  if (parts == nullptr) return host;
  char* text = nullptr;
  if (curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(parts, CURLUPART_HOST, &text, 0) == CURLUE_OK && text != nullptr) {
    host = text;
    curl_free(text);
  }
  curl_url_cleanup(parts);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return host;
}

// The first trust error of a chain, in words.
std::string ChainError(DWORD errors) {
  if (errors & CERT_TRUST_IS_REVOKED) return "it is revoked";
  if (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) return "its chain ends at an untrusted root";
  if (errors & CERT_TRUST_IS_PARTIAL_CHAIN) return "its chain does not reach a trusted root";
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID) return "it has expired or is not valid yet";
  if (errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
    return "it is not meant for server authentication";
  if (errors & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return "a signature of its chain is wrong";
  char text[64];
  std::snprintf(text, sizeof text, "its chain has trust errors 0x%08lX",
                static_cast<unsigned long>(errors));
  return text;
}

// Why the server's certificate of this transfer is refused; empty when it
// is accepted or the transfer is plain HTTP.
std::string CheckPeer(CURL* curl, std::string& host) {
  char* scheme = nullptr;
  char* url = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme) != CURLE_OK) scheme = nullptr;
  switch (PeerCheckForScheme(scheme)) {
    case PeerCheckKind::kNone:
      return std::string();
    case PeerCheckKind::kRefuse:
      return "the request's scheme is not known";
    case PeerCheckKind::kCheckCertificate:
      break;
  }
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
    return "the request has no URL";
  }
  host = HostOf(url);
  if (host.empty()) return "the URL names no host";
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr) {
    return "the TLS session cannot be inspected";
  }
  CertificateHolder certificate;
  if (QueryContextAttributesW(static_cast<CtxtHandle*>(session->internals),
                              SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate.context) != SEC_E_OK ||
      certificate.context == nullptr) {
    return "the server sent no certificate";
  }

  LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
  ChainHolder chain;
  // The local machine's engine: its trusted roots are the machine's, which
  // only an administrator changes; the current user's engine would also
  // trust roots the user's own programs added to the user's store.
  if (!CertGetCertificateChain(HCCE_LOCAL_MACHINE, certificate.context, nullptr,
                               certificate.context->hCertStore, &chainPara, kChainFlags, nullptr,
                               &chain.chain) ||
      chain.chain == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "no chain could be built (error %lu)", GetLastError());
    return text;
  }
  // Best effort: a missing or unreachable revocation source is no error.
  const DWORD errors =
      chain.chain->TrustStatus.dwErrorStatus &
      ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (errors != 0) return ChainError(errors);

  // Certificates name an international host in its punycode form.
  std::wstring serverName;
  if (!win32::CertificateHostName(host, serverName)) return "its host name cannot be compared";
  HTTPSPolicyCallbackData ssl{};
  ssl.cbStruct = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = &serverName[0];
  // Revocation was judged on the chain above, on a best-effort basis; the
  // policy's own revocation test would refuse an unknown status.
  ssl.fdwChecks = kIgnoreRevocation;
  CERT_CHAIN_POLICY_PARA policyPara{};
  policyPara.cbSize = sizeof policyPara;
  policyPara.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policyPara.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.chain, &policyPara, &status)) {
    return "the SSL policy could not be checked";
  }
  if (status.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return "it names another host";
  if (status.dwError != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "the SSL policy refuses it (0x%08lX)",
                  static_cast<unsigned long>(status.dwError));
    return text;
  }
  return std::string();
}

int CheckBeforeRequest(void* context, char*, char*, int, int) {
  std::string host;
  const std::string refusal = CheckPeer(static_cast<CURL*>(context), host);
  if (refusal.empty()) return CURL_PREREQFUNC_OK;
  WriteLog("TLS : certificate of %s refused, %s.\n", host.c_str(), refusal.c_str());
  return CURL_PREREQFUNC_ABORT;
}

}  // namespace

CURLcode InstallTlsPeerCheck(CURL* curl) {
  CURLcode result = curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CheckBeforeRequest);
  if (result == CURLE_OK)
    result = curl_easy_setopt(curl, CURLOPT_PREREQDATA, static_cast<void*>(curl));
  return result;
}
