/*
 * Maps a scheme name, compared without regard to case, to the peer check it needs.
 */
#include <cctype>
#include <cstring>

#include "system/tls_peer_check.h"

namespace {

// Only `text` is lower-cased, so `lower` must already be lower case. Both must end together, so
// "httpx" matches neither.
bool SameLetters(const char* text, const char* lower) {
  for (; *text != '\0' && *lower != '\0'; ++text, ++lower) {
    if (std::tolower(static_cast<unsigned char>(*text)) != *lower) return false;
  }
  return *text == *lower;
}

}  // namespace

PeerCheckKind PeerCheckForScheme(const char* scheme) {
  if (scheme == nullptr) return PeerCheckKind::kRefuse;
  if (SameLetters(scheme, "http")) return PeerCheckKind::kNone;
  if (SameLetters(scheme, "https")) return PeerCheckKind::kCheckCertificate;
  return PeerCheckKind::kRefuse;
}
