// The proxy decisions that need no system: lists as settings and automatic
// configuration write them, bypass and no_proxy matching, the environment's
// variables, and the run's once-per-host answers with a proxy that falls
// silent or refuses.
#include "system/proxy_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "system/proxy_run.h"

namespace {

std::string Describe(const std::vector<ProxyRoute>& routes) {
  std::string text;
  for (const ProxyRoute& route : routes) {
    if (!text.empty()) text += " | ";
    text += route.direct ? "DIRECT" : route.proxy;
  }
  return text;
}

TEST(ProxyRulesTest, SplitUrlTarget) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
  };
  // The host comes out lowercased with userinfo and IPv6 brackets removed, and it ends at a '?' as
  // well as at '/'. Without a port, https gives 443 and http gives 80. A URL with no scheme or
  // with an empty host fails.
  const Case cases[] = {
      {"http://Mirror.Example:8080/download/a.exe", true, "http", "mirror.example", 8080},
      {"https://cdn.example/x", true, "https", "cdn.example", 443},
      {"HTTP://127.0.0.1/", true, "http", "127.0.0.1", 80},
      {"http://user:pw@host.example:81/", true, "http", "host.example", 81},
      {"http://[::1]:8080/", true, "http", "::1", 8080},
      {"http://host.example?x=1", true, "http", "host.example", 80},
      {"mirror.example/download", false, "", "", 0},
      {"http:///path", false, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UrlTarget target;
    ASSERT_EQ(SplitUrlTarget(c.url, target), c.ok);
    // A failed split leaves target unchecked, so only the return value is compared.
    if (!c.ok) continue;
    EXPECT_EQ(target.scheme, c.scheme);
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.port, c.port);
  }
}

TEST(ProxyRulesTest, ProxyListsOfSettingsAndScriptAnswers) {
  struct Case {
    const char* list;
    const char* scheme;
    const char* routes;
  };
  const Case cases[] = {
      // A named proxy, with and without its scheme.
      {"proxy.corp:8080", "http", "http://proxy.corp:8080"},
      {"proxy.corp:8080", "https", "http://proxy.corp:8080"},
      {"https://proxy.corp:8443", "http", "https://proxy.corp:8443"},
      // Per-scheme lists: the request's scheme decides; socks= serves a
      // scheme without its own; none at all is direct.
      {"http=a:1;https=b:2", "http", "http://a:1"},
      {"http=a:1;https=b:2", "https", "http://b:2"},
      {"http=a:1; socks=s:1080", "https", "socks4://s:1080"},
      {"ftp=f:21", "http", ""},
      {"HTTP=a:1", "http", "http://a:1"},
      // An automatic configuration's answer, in its order; DIRECT ends it.
      {"PROXY a:1; PROXY b:2; DIRECT", "http", "http://a:1 | http://b:2"},
      {"PROXY a:1; DIRECT; PROXY b:2", "http", "http://a:1"},
      {"DIRECT", "http", ""},
      {"HTTPS s:443; SOCKS5 k:1080; SOCKS c:1081", "http",
       "https://s:443 | socks5://k:1080 | socks4://c:1081"},
      {"proxy a:1", "http", "http://a:1"},
      // WinHTTP's rendering of a script's answer: a plain list.
      {"a:1;b:2", "http", "http://a:1 | http://b:2"},
      {"a:1 b:2", "http", "http://a:1 | http://b:2"},
      {"", "http", ""},
      {" ; ;", "http", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " for " + c.scheme);
    EXPECT_EQ(Describe(ParseProxyList(c.list, c.scheme)), c.routes);
  }
}

TEST(ProxyRulesTest, BypassList) {
  struct Case {
    const char* list;
    const char* url;
    bool bypassed;
  };
  const Case cases[] = {
      {"<local>", "http://intranet/x", true},
      {"<local>", "http://intranet.corp/x", false},
      {"<local>", "http://127.0.0.1/x", false},
      {"*.corp.example", "http://files.corp.example/x", true},
      {"*.corp.example", "http://corp.example/x", false},
      {"corp.example", "http://corp.example/x", true},
      {"CORP.example", "http://corp.EXAMPLE/x", true},
      {"10.*", "http://10.1.2.3/x", true},
      {"10.*", "http://110.1.2.3/x", false},
      {"mirror.example:8080", "http://mirror.example:8080/x", true},
      {"mirror.example:8080", "http://mirror.example/x", false},
      {"https://mirror.example", "http://mirror.example/x", false},
      {"https://mirror.example", "https://mirror.example/x", true},
      {"a.example;<local>, *.b.example", "http://c.b.example/", true},
      {"", "http://anything/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.url);
    UrlTarget target;
    ASSERT_TRUE(SplitUrlTarget(c.url, target));
    EXPECT_EQ(BypassListMatches(c.list, target), c.bypassed);
  }
}

TEST(ProxyRulesTest, NoProxyAsCurlReadsIt) {
  struct Case {
    const char* list;
    const char* host;
    bool direct;
  };
  const Case cases[] = {
      {"*", "anything.example", true},
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "badexample.com", false},
      {".example.com", "www.example.com", true},
      {".example.com", "example.com", true},
      {"localhost,127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"127.0.0.0/8", "127.45.3.1", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"192.168.1.0/24, foo", "192.168.1.77", true},
      {"  a.example  b.example ", "b.example", true},
      {"EXAMPLE.com", "Www.Example.COM", true},
      {"", "example.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.host);
    EXPECT_EQ(NoProxyMatches(c.list, c.host), c.direct);
  }
}

TEST(ProxyRulesTest, EnvironmentAsCurlReadsIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* url;
    const char* routes;
  };
  const Case cases[] = {
      {"http_proxy for http", {{"http_proxy", "p:3128"}}, "http://m.example/x", "http://p:3128"},
      {"HTTP_PROXY is never read", {{"HTTP_PROXY", "p:3128"}}, "http://m.example/x", ""},
      {"http_proxy is not for https", {{"http_proxy", "p:3128"}}, "https://m.example/x", ""},
      {"https_proxy", {{"https_proxy", "http://s:8080"}}, "https://m.example/x", "http://s:8080"},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "s:8080"}}, "https://m.example/x", "http://s:8080"},
      {"all_proxy when none of its own",
       {{"all_proxy", "socks5://k:1080"}},
       "http://m.example/x",
       "socks5://k:1080"},
      {"ALL_PROXY", {{"ALL_PROXY", "k:1"}}, "https://m.example/x", "http://k:1"},
      {"no_proxy wins",
       {{"http_proxy", "p:3128"}, {"no_proxy", "example"}},
       "http://m.example/x",
       ""},
      {"NO_PROXY", {{"http_proxy", "p:3128"}, {"NO_PROXY", "*"}}, "http://m.example/x", ""},
      {"no_proxy for another host",
       {{"http_proxy", "p:3128"}, {"no_proxy", "other.example"}},
       "http://m.example/x",
       "http://p:3128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns nullptr for an unset name and otherwise a pointer into c.env, which stays valid
    // while c does.
    const auto getEnv = [&c](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(Describe(ProxyFromEnvironment(c.url, getEnv).routes), c.routes);
  }
}

// Discovery answers from a table and counts how often it was asked.
struct TableDiscovery {
  // Keyed by host alone, so a request for m2.example:8080 is answered and counted under
  // m2.example.
  std::map<std::string, std::vector<ProxyRoute>> answers;  // by host
  std::map<std::string, int> asked;
  // Split failures are ignored, and a host with no entry gets an empty route list.
  ProxyLookup operator()(const std::string& url) {
    UrlTarget target;
    SplitUrlTarget(url, target);
    ++asked[target.host];
    ProxyLookup lookup;
    lookup.source = "table";
    const auto found = answers.find(target.host);
    if (found != answers.end()) lookup.routes = found->second;
    return lookup;
  }
};

TEST(ProxyRunTest, AskedOncePerHostAndASilentProxyGivesWayForTheRun) {
  TableDiscovery table;
  const ProxyRoute a = ProxyRoute::Through("http://a:1");
  const ProxyRoute b = ProxyRoute::Through("http://b:2");
  table.answers["m1.example"] = {a, b};
  table.answers["m2.example"] = {a};
  table.answers["m3.example"] = {ProxyRoute::Direct(), a};
  // The lambda holds table by reference, so table must outlive run.
  ProxyRun run([&table](const std::string& url) { return table(url); });

  // Every range of a host takes its route from one question.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(run.RouteFor("http://m1.example/download/p.exe"), a);
  }
  EXPECT_EQ(table.asked["m1.example"], 1);
  // m3's first answer is DIRECT, so it is taken as is.
  EXPECT_EQ(run.RouteFor("http://m3.example/x"), ProxyRoute::Direct());

  // Proxy a falls silent: every host that listed it moves on, for good.
  run.ProxyDidNotAnswer("http://a:1", "http://m1.example/download/p.exe", 7);
  // m1 falls back to b, its next route, without asking the table again.
  EXPECT_EQ(run.RouteFor("http://m1.example/download/p.exe"), b);
  // m2 listed only a, so it goes direct.
  EXPECT_EQ(run.RouteFor("http://m2.example/x"), ProxyRoute::Direct());
  run.ProxyDidNotAnswer("http://b:2", "http://m1.example/download/p.exe", 7);
  EXPECT_EQ(run.RouteFor("http://m1.example/download/p.exe"), ProxyRoute::Direct());
  EXPECT_EQ(table.asked["m1.example"], 1);
  EXPECT_EQ(table.asked["m2.example"], 1);

  // Another port is another host, asked anew; a stays silent for it too.
  // A new run asks again and tries every proxy again.
  EXPECT_EQ(run.RouteFor("http://m2.example:8080/x"), ProxyRoute::Direct());
  // Reset forgets the answers and the silent proxies.
  run.Reset();
  EXPECT_EQ(run.RouteFor("http://m2.example/x"), a);
  // Three questions: m2.example, m2.example:8080 and m2.example after Reset.
  EXPECT_EQ(table.asked["m2.example"], 3);
}

TEST(ProxyRunTest, RefusedProxyAndAGivenProxyWithNoProxy) {
  TableDiscovery table;
  table.answers["m.example"] = {ProxyRoute::Through("http://corp:8080")};
  ProxyRun run([&table](const std::string& url) { return table(url); });
  EXPECT_FALSE(run.IsRefused("http://corp:8080"));
  run.ProxyRefused("http://corp:8080");
  EXPECT_TRUE(run.IsRefused("http://corp:8080"));
  // A refusing proxy is still the route (nothing else reaches the mirror);
  // transfers through it fail without asking it again.
  EXPECT_EQ(run.RouteFor("http://m.example/x"), ProxyRoute::Through("http://corp:8080"));

  run.UseProxy("given:3128", "direct.example,10.0.0.0/8");
  // UseProxy clears the refusal recorded for corp.
  EXPECT_FALSE(run.IsRefused("http://corp:8080"));
  EXPECT_EQ(run.RouteFor("http://m.example/x"), ProxyRoute::Through("http://given:3128"));
  EXPECT_EQ(run.RouteFor("https://a.direct.example/x"), ProxyRoute::Direct());
  EXPECT_EQ(run.RouteFor("http://10.1.1.1/x"), ProxyRoute::Direct());
  run.UseProxy("", "");
  EXPECT_EQ(run.RouteFor("http://m.example/x"), ProxyRoute::Direct());
  // From UseProxy on, routes come from the given proxy and its list, so the table is never asked
  // again.
  EXPECT_EQ(table.asked["m.example"], 1);
}

}  // namespace
