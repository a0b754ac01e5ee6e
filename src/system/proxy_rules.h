// The decisions of proxy discovery that need no system: the parts of a URL
// a proxy is chosen by, proxy lists as the system's settings and automatic
// configuration give them ("http=a:1;https=b:2", "PROXY a; PROXY b; DIRECT"),
// the system's bypass list, and the environment's proxy variables read the
// way curl reads them. The platform port (proxy_discovery.h) asks the system
// and hands its texts to these.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One way to a server: straight, or through one proxy.
struct ProxyRoute {
  bool direct = true;
  // With its scheme: "http://host:port", "https://...", "socks4://...",
  // "socks5://..."; empty when direct.
  std::string proxy;

  static ProxyRoute Direct() { return ProxyRoute(); }
  static ProxyRoute Through(std::string proxy) {
    ProxyRoute route;
    route.direct = false;
    route.proxy = std::move(proxy);
    return route;
  }
  bool operator==(const ProxyRoute& other) const {
    return direct == other.direct && proxy == other.proxy;
  }
};

// What discovery found for one URL: the ways to try, in order (a proxy that
// does not answer gives way to the next; after the last, direct), and where
// they came from, for the log.
struct ProxyLookup {
  std::vector<ProxyRoute> routes;
  std::string source;
  // A setting decided it (also where it sends the host direct: a bypass
  // list, no_proxy, a script's DIRECT); false where no proxy is set at all.
  bool configured = false;
};

// The parts of a URL a proxy is chosen by. Scheme and host lower case; the
// port is the scheme's default when the URL names none.
struct UrlTarget {
  std::string scheme;
  std::string host;
  int port = 0;
};
// False when `url` has no "scheme://" and host.
bool SplitUrlTarget(const std::string& url, UrlTarget& target);

// The routes of a proxy list for a request of `scheme`. Entries are
// separated by ';' or white space and are one of:
//   "host:port" or "scheme://host:port"     a proxy for every scheme
//   "http=host:port", "https=...", "socks=" a proxy for one scheme (socks=
//                                           for any scheme without its own)
//   "PROXY host:port", "HTTP ...", "HTTPS ...", "SOCKS ...", "SOCKS4 ...",
//   "SOCKS5 ...", "DIRECT"                  an automatic configuration's answer
// in the list's order; nothing after a DIRECT counts (direct always comes
// last anyway).
std::vector<ProxyRoute> ParseProxyList(const std::string& list, const std::string& scheme);

// The system's bypass list ("<local>;*.corp.example;10.*"): entries
// separated by ';', ',' or white space, '*' matching any run of characters,
// case ignored; an entry with a port matches only that port, one with a
// scheme only that scheme; "<local>" matches every host name without a dot.
bool BypassListMatches(const std::string& list, const UrlTarget& target);

// curl's no_proxy: entries separated by ',' or white space; "*" matches
// every host; a name matches itself and every name below it (a leading dot
// changes nothing); an IPv4 address matches itself, "a.b.c.d/n" its
// network. Ports are not compared.
bool NoProxyMatches(const std::string& list, const std::string& host);

// The proxy the environment names for `url`, the way curl reads it:
// http_proxy for http (never HTTP_PROXY, which a web server's CGI may set
// from a request header), https_proxy or HTTPS_PROXY for https, else
// all_proxy or ALL_PROXY; none for a host no_proxy (or NO_PROXY) matches.
// A proxy without a scheme is an HTTP proxy. `getEnv` answers null for an
// unset variable.
ProxyLookup ProxyFromEnvironment(const std::string& url,
                                 const std::function<const char*(const char*)>& getEnv);

// A proxy text with its scheme ("host:port" becomes "http://host:port").
std::string ProxyWithScheme(const std::string& proxy);
