#include "system/tls_peer_check.h"

// libcurl over OpenSSL verifies the chain and the host name itself
// (CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST).
CURLcode InstallTlsPeerCheck(CURL*) { return CURLE_OK; }
