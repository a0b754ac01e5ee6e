// TLS options of the download engine's transfers. Every libcurl easy handle
// the engine makes goes through ApplyTlsOptions: the peer's certificate and
// its host name are always verified, and the trusted roots are the system's
// unless this build names a CA file (ORVANE_TLS_CA_FILE, a test setting).
#pragma once
#include <curl/curl.h>

#include <string>

// Verification of the peer and of its host name (also for a proxy spoken to
// over TLS), and the CA file in force. Answers the first option libcurl
// refused, CURLE_OK when all were taken.
CURLcode ApplyTlsOptions(CURL* curl);

// The CA file transfers trust: the one set for a test, else the build's
// setting; empty for the system's roots.
std::string TlsCaFile();

// Tests only: trust the CA in `path` (PEM) instead of the build's setting;
// an empty path goes back to the build's setting. Verification stays on
// either way; there is no way to switch it off.
void SetTlsCaFileForTesting(const std::string& path);
