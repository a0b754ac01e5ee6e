#include "stats/user_token.h"

#include <mutex>

namespace {

// Report threads write the token while the window thread reads it.
std::mutex g_tokenLock;
std::string g_token;

}  // namespace

std::string GetCachedToken() {
  std::lock_guard<std::mutex> hold(g_tokenLock);
  return g_token;
}

void SetCachedToken(const std::string& token) {
  std::lock_guard<std::mutex> hold(g_tokenLock);
  g_token = token;
}
