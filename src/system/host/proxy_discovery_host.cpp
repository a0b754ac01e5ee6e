// The host build's proxy: the environment's variables, read as curl reads
// them.
#include <cstdlib>

#include "system/proxy_discovery.h"

ProxyLookup DiscoverSystemProxy(const std::string& url) {
  return ProxyFromEnvironment(url, [](const char* name) { return std::getenv(name); });
}
