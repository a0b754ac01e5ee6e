// The system's proxy for a URL, found the way the platform's own programs
// find it. Windows: WinHTTP's view of the current user's settings (a named
// proxy or per-scheme list with its bypass list, an auto-config URL,
// auto-detection through WPAD, each answer asked per URL), else the
// machine-wide WinHTTP proxy. The host build: the environment's proxy
// variables, as curl reads them. The texts the system gives are read by the
// portable rules of proxy_rules.h.
#pragma once
#include <string>

#include "system/proxy_rules.h"

// Asks the system; may take as long as an auto-config script's download.
// Callers keep the answer per host for the run (ProxyRun).
ProxyLookup DiscoverSystemProxy(const std::string& url);
