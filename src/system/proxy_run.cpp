/*
 * Keeps the proxy routes of a run per scheme, host and port, asking the injected discovery
 * function, or the proxy given through UseProxy, on a host's first transfer and caching the
 * answer. One mutex guards that cache and the sets of proxies that went silent or refused
 * credentials. UseProxy and Reset empty all three, so every host is decided again afterwards.
 */
#include "system/proxy_run.h"

#include <utility>

#include "system/install_log.h"
#include "system/proxy_discovery.h"

namespace {

std::string HostKey(const UrlTarget& target) {
  return target.scheme + "://" + target.host + ":" + std::to_string(target.port);
}

std::string Describe(const ProxyRoute& route) {
  return route.direct ? std::string("direct") : "through " + route.proxy;
}

// Routes are joined in order, for example "through A, then direct"; an empty list reads as direct.
std::string DescribeAll(const ProxyLookup& lookup) {
  if (lookup.routes.empty()) return "direct";
  std::string text;
  for (const ProxyRoute& route : lookup.routes) {
    if (!text.empty()) text += ", then ";
    text += Describe(route);
  }
  return text;
}

}  // namespace

ProxyRun::ProxyRun(Discover discover) : discover_(std::move(discover)) {}

// Called with lock_ held from RouteFor, so discovery runs under the lock. With a given but empty
// proxy, or a URL that does not split, the lookup is configured with no routes, which RouteFor
// treats as direct.
ProxyLookup ProxyRun::Lookup(const std::string& url) {
  if (!given_) return discover_(url);
  ProxyLookup lookup;
  UrlTarget target;
  lookup.source = "the proxy given";
  lookup.configured = true;
  if (givenProxy_.empty() || !SplitUrlTarget(url, target)) return lookup;
  if (!givenNoProxy_.empty() && NoProxyMatches(givenNoProxy_, target.host)) {
    lookup.source = "no_proxy";
    return lookup;
  }
  lookup.routes.push_back(ProxyRoute::Through(ProxyWithScheme(givenProxy_)));
  return lookup;
}

ProxyRoute ProxyRun::RouteFor(const std::string& url) {
  UrlTarget target;
  if (!SplitUrlTarget(url, target)) return ProxyRoute::Direct();
  const std::string key = HostKey(target);
  std::lock_guard<std::mutex> hold(lock_);
  auto found = hosts_.find(key);
  if (found == hosts_.end()) {
    // Only a miss asks discovery and logs, so each key is logged once until the cache is cleared.
    ProxyLookup lookup = Lookup(url);
    // Where no proxy is set at all, nothing is new to say.
    if (lookup.configured || !lookup.routes.empty()) {
      WriteLog("Proxy_Discovery : %s goes %s (%s).\n", key.c_str(), DescribeAll(lookup).c_str(),
               lookup.source.c_str());
    }
    found = hosts_.emplace(key, std::move(lookup)).first;
  }
  // Proxies in silent_ are skipped, falling to the next route; a direct route ends the walk.
  // refused_ is not consulted here.
  for (const ProxyRoute& route : found->second.routes) {
    if (route.direct) return route;
    if (silent_.count(route.proxy) == 0) return route;
  }
  return ProxyRoute::Direct();
}

void ProxyRun::ProxyDidNotAnswer(const std::string& proxy, const std::string& url, int curlResult) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!silent_.insert(proxy).second) return;
  }
  const ProxyRoute next = RouteFor(url);
  WriteLog(
      "Proxy_Transfer : the proxy %s did not answer (curl %d): not tried again in this run; %s "
      "goes %s.\n",
      proxy.c_str(), curlResult, url.c_str(), Describe(next).c_str());
}

void ProxyRun::ProxyRefused(const std::string& proxy) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!refused_.insert(proxy).second) return;
  }
  WriteLog(
      "Proxy_Transfer : the proxy %s answered 407: it refused the logged-on user's credentials "
      "(Negotiate, NTLM); nothing more is sent through it in this run.\n",
      proxy.c_str());
}

bool ProxyRun::IsRefused(const std::string& proxy) {
  std::lock_guard<std::mutex> hold(lock_);
  return refused_.count(proxy) != 0;
}

void ProxyRun::UseProxy(const std::string& proxy, const std::string& noProxy) {
  std::lock_guard<std::mutex> hold(lock_);
  given_ = true;
  givenProxy_ = proxy;
  givenNoProxy_ = noProxy;
  hosts_.clear();
  silent_.clear();
  refused_.clear();
}

void ProxyRun::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  given_ = false;
  givenProxy_.clear();
  givenNoProxy_.clear();
  hosts_.clear();
  silent_.clear();
  refused_.clear();
}

ProxyRun& GetProxyRun() {
  static ProxyRun run(&DiscoverSystemProxy);
  return run;
}
