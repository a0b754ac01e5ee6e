// The proxy every transfer of the setup goes through when one is set: the
// download engine's and the web clients' alike.
#pragma once
#include <cstdint>
#include <string>

struct ProxySettings {
  int32_t enabled = 0;
  int32_t type = 0;  // 0 HTTP, 1 SOCKS5; any other type sets no proxy
  std::string host;
  std::string port;
  std::string user;
  std::string password;
};
