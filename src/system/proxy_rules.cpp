/*
 * Reads URLs, proxy lists, bypass lists and no_proxy lists without asking the system, comparing
 * everything in lower case. SplitUrlTarget reduces a URL to its scheme, host and port, and
 * BypassListMatches and ProxyFromEnvironment test that result. ParseProxyList turns a settings
 * text or an automatic configuration's answer into the routes for one scheme. Split treats white
 * space as a separator in addition to the characters each caller passes.
 */
#include "system/proxy_rules.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

std::string Lower(std::string text) {
  // The unsigned char cast keeps bytes above 127 out of the negative values that tolower does not
  // accept.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsListSeparator(char c, const char* separators) {
  for (const char* s = separators; *s != '\0'; ++s) {
    if (c == *s) return true;
  }
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (IsListSeparator(c, separators)) {
      // Runs of separators give no empty words, so "a;;b" gives "a" and "b".
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  // Any other scheme, such as socks, gets port 0 when the URL names none.
  return 0;
}

// '*' matches any run of characters; both texts lower case.
bool WildcardMatches(const char* pattern, const char* text) {
  while (*pattern != '\0') {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == '\0') return true;
      // The rest of the pattern is tried at each later position of the text; "*.corp" against
      // "a.corp" fails at 'a' and matches from '.'.
      for (const char* from = text; *from != '\0'; ++from) {
        if (WildcardMatches(pattern, from)) return true;
      }
      return false;
    }
    if (*text == '\0' || *pattern != *text) return false;
    ++pattern;
    ++text;
  }
  // Once the pattern is used up, the texts match only if the text is used up too.
  return *text == '\0';
}

// Dotted IPv4 to a number; false for anything else.
bool ParseIpv4(const std::string& text, uint32_t& address) {
  address = 0;
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // Each part must have one to three digits, so an empty part or "1234" fails before atoi is
    // called.
    if (end == at || end - at > 3) return false;
    const int value = std::atoi(text.substr(at, end - at).c_str());
    if (value > 255) return false;
    address = address << 8 | static_cast<uint32_t>(value);
    ++parts;
    if (parts == 4) return end == text.size();
    if (end >= text.size() || text[end] != '.') return false;
    at = end + 1;
  }
  return false;
}

// The keyword of an automatic configuration's answer, as a proxy scheme;
// "direct" for DIRECT, empty when the word is none of them.
std::string KeywordScheme(const std::string& word) {
  const std::string key = Lower(word);
  // PROXY and HTTP both name an HTTP proxy, and a bare SOCKS means SOCKS4.
  if (key == "proxy" || key == "http") return "http";
  if (key == "https") return "https";
  if (key == "socks" || key == "socks4") return "socks4";
  if (key == "socks5") return "socks5";
  if (key == "direct") return "direct";
  return "";
}

}  // namespace

std::string ProxyWithScheme(const std::string& proxy) {
  // A text that already holds "://" is kept as written, whatever its scheme.
  if (proxy.find("://") != std::string::npos) return proxy;
  return "http://" + proxy;
}

bool SplitUrlTarget(const std::string& url, UrlTarget& target) {
  const size_t schemeEnd = url.find("://");
  // A URL that starts with "://" has no scheme and fails.
  if (schemeEnd == std::string::npos || schemeEnd == 0) return false;
  target.scheme = Lower(url.substr(0, schemeEnd));
  size_t hostStart = schemeEnd + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  std::string authority = url.substr(hostStart, hostEnd - hostStart);
  const size_t at = authority.rfind('@');
  // Everything up to the last '@' is user information and is dropped.
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string host = authority;
  std::string port;
  // A bracketed IPv6 host keeps its colons: "[::1]:8080" gives host "::1" and port "8080".
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else {
    // Otherwise the last colon splits off the port, so "a.b:81" gives host "a.b" and port "81".
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
  }
  if (host.empty()) return false;
  target.host = Lower(host);
  target.port = port.empty() ? DefaultPort(target.scheme) : std::atoi(port.c_str());
  return true;
}

std::vector<ProxyRoute> ParseProxyList(const std::string& list, const std::string& scheme) {
  const std::string wanted = Lower(scheme);
  // The entries go into three buckets in order of preference: this scheme's, every scheme's, then
  // socks=. Only the first bucket that is not empty is returned.
  std::vector<ProxyRoute> forScheme;
  std::vector<ProxyRoute> forAll;
  std::vector<ProxyRoute> socks;
  // Entries are taken word by word: a keyword takes the word after it.
  const std::vector<std::string> words = Split(list, ";");
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::string keyword = KeywordScheme(word);
    // DIRECT ends the list, and the routes gathered before it are still returned.
    if (keyword == "direct") break;
    if (!keyword.empty()) {
      if (i + 1 < words.size()) forAll.push_back(ProxyRoute::Through(keyword + "://" + words[++i]));
      continue;
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
      forAll.push_back(ProxyRoute::Through(ProxyWithScheme(word)));
      continue;
    }
    const std::string key = Lower(word.substr(0, equals));
    const std::string value = word.substr(equals + 1);
    // An empty value such as "http=" adds nothing.
    if (value.empty()) continue;
    if (key == wanted) {
      forScheme.push_back(ProxyRoute::Through(ProxyWithScheme(value)));
    } else if (key == "socks") {
      socks.push_back(ProxyRoute::Through(
          value.find("://") == std::string::npos ? "socks4://" + value : value));
    }
  }
  if (!forScheme.empty()) return forScheme;
  if (!forAll.empty()) return forAll;
  return socks;
}

bool BypassListMatches(const std::string& list, const UrlTarget& target) {
  // With the default port filled in, host "a.b" of an https URL compares as "a.b:443".
  const std::string hostPort = target.host + ":" + std::to_string(target.port);
  for (std::string entry : Split(Lower(list), ";,")) {
    if (entry == "<local>") {
      // A host with neither a dot nor a colon counts as local, so dotted names and IPv6 literals
      // do not.
      if (target.host.find('.') == std::string::npos && target.host.find(':') == std::string::npos)
        return true;
      continue;
    }
    const size_t schemeEnd = entry.find("://");
    if (schemeEnd != std::string::npos) {
      // An entry for another scheme is skipped, and an entry for this scheme is compared without
      // its scheme.
      if (entry.substr(0, schemeEnd) != target.scheme) continue;
      entry = entry.substr(schemeEnd + 3);
    }
    while (!entry.empty() && entry.back() == '/') entry.pop_back();
    // An entry with a colon is compared with host:port, and any other entry with the host alone;
    // "*.corp.example:8080" fails for port 443.
    const bool withPort = entry.find(':') != std::string::npos;
    if (WildcardMatches(entry.c_str(), withPort ? hostPort.c_str() : target.host.c_str()))
      return true;
  }
  return false;
}

bool NoProxyMatches(const std::string& list, const std::string& host) {
  std::string name = Lower(host);
  // IPv6 brackets and the trailing dots of a fully qualified name are removed before comparing.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  while (!name.empty() && name.back() == '.') name.pop_back();
  uint32_t address = 0;
  // Only an IPv4 host can match a network entry, and an address never matches as a name suffix.
  const bool isAddress = ParseIpv4(name, address);
  for (std::string entry : Split(Lower(list), ",")) {
    if (entry == "*") return true;
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) {
      uint32_t network = 0;
      const int bits = std::atoi(entry.substr(slash + 1).c_str());
      if (!isAddress || !ParseIpv4(entry.substr(0, slash), network) || bits < 0 || bits > 32)
        continue;
      const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
      if ((address & mask) == (network & mask)) return true;
      continue;
    }
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == '.') entry.pop_back();
    if (entry.empty()) continue;
    if (name == entry) return true;
    // A suffix counts only at a label boundary: "a.corp" matches "corp", but "acorp" does not.
    if (!isAddress && name.size() > entry.size() &&
        name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

ProxyLookup ProxyFromEnvironment(const std::string& url,
                                 const std::function<const char*(const char*)>& getEnv) {
  ProxyLookup lookup;
  lookup.source = "the environment";
  UrlTarget target;
  // A URL that cannot be split returns no routes and is not configured.
  if (!SplitUrlTarget(url, target)) return lookup;
  auto value = [&getEnv](const char* name) {
    const char* text = getEnv(name);
    return text != nullptr ? std::string(text) : std::string();
  };
  std::string noProxy = value("no_proxy");
  // The lower-case name wins, and the upper-case name is read only when the lower-case one is
  // unset or empty.
  if (noProxy.empty()) noProxy = value("NO_PROXY");
  // A no_proxy match decides the lookup: it is configured with no routes, so the host goes direct.
  if (!noProxy.empty() && NoProxyMatches(noProxy, target.host)) {
    lookup.source = "the environment (no_proxy)";
    lookup.configured = true;
    return lookup;
  }
  std::string proxy;
  if (target.scheme == "http") {
    proxy = value("http_proxy");
  } else if (target.scheme == "https") {
    proxy = value("https_proxy");
    if (proxy.empty()) proxy = value("HTTPS_PROXY");
  }
  // Other schemes, and http or https without their own variable, fall back to all_proxy.
  if (proxy.empty()) proxy = value("all_proxy");
  if (proxy.empty()) proxy = value("ALL_PROXY");
  if (!proxy.empty()) lookup.routes.push_back(ProxyRoute::Through(ProxyWithScheme(proxy)));
  lookup.configured = !proxy.empty();
  return lookup;
}
