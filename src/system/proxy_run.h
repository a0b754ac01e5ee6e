// The proxy of every transfer of a run, decided once per host: the system's
// answer (DiscoverSystemProxy, or one given in its place) is asked the first
// time a host is reached and kept; a proxy that does not answer is not tried
// again in the run, so its hosts go to their next route and at last direct;
// a proxy that refused the user's credentials (407) is not asked again
// either. Thread-safe: the survey, the ranges and the web clients share it.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "system/proxy_rules.h"

class ProxyRun {
 public:
  using Discover = std::function<ProxyLookup(const std::string& url)>;
  explicit ProxyRun(Discover discover);

  // The route of a transfer to `url`: the first of its host's routes whose
  // proxy has not failed in this run; direct when none is left. The first
  // call for a host asks discovery and logs its answer.
  ProxyRoute RouteFor(const std::string& url);

  // A transfer found `proxy` not answering: no later transfer tries it.
  // Logs once, with where `url` goes now.
  void ProxyDidNotAnswer(const std::string& proxy, const std::string& url, int curlResult);
  // `proxy` answered 407 and refused the credentials offered: later
  // transfers through it fail at once. Logs once.
  void ProxyRefused(const std::string& proxy);
  bool IsRefused(const std::string& proxy);

  // Every host through `proxy` (empty: direct) instead of the system's
  // answer, except the hosts `noProxy` (curl's no_proxy list) names.
  // Forgets what was decided so far.
  void UseProxy(const std::string& proxy, const std::string& noProxy);
  // Back to the system's answers, with nothing decided and no proxy failed.
  void Reset();

 private:
  ProxyLookup Lookup(const std::string& url);

  Discover discover_;
  std::mutex lock_;
  // Routes per "scheme://host:port".
  std::map<std::string, ProxyLookup> hosts_;
  std::set<std::string> silent_;
  std::set<std::string> refused_;
  bool given_ = false;
  std::string givenProxy_;
  std::string givenNoProxy_;
};

// The process's run: the setup is one run, as is a tool's.
ProxyRun& GetProxyRun();
