// A CA store built once per process and CA file, for every TLS transfer.
// libcurl over OpenSSL builds a new store from the CA file for each TLS
// connection; from a full system bundle that costs tens of milliseconds of
// processor time each, which the mirror survey's flag-page requests (tried
// over https first) pay on every mirror at once. Where libcurl's TLS library
// takes no such store (Schannel asks the system's store), nothing changes.
#pragma once
#include <curl/curl.h>

#include <string>

// Makes `curl` verify peers against the shared store of `caFile` (empty:
// libcurl's built-in CA file and folder) instead of one of its own. False
// when it did not, and the transfer keeps libcurl's own store; verification
// is on either way.
bool UseSharedCaStore(CURL* curl, const std::string& caFile);
