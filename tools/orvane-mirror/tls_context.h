// The mirror's TLS side (--tls-cert, --tls-key): one server context with the
// certificate chain and key, and a session per accepted connection.
#pragma once
#include <openssl/ssl.h>

#include <memory>
#include <string>

struct SslCtxDeleter {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
  void operator()(SSL* session) const { SSL_free(session); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

class TlsContext {
 public:
  // Loads the certificate chain (PEM, leaf first) and its private key (PEM);
  // false with a reason when they cannot be used together.
  bool Load(const std::string& certFile, const std::string& keyFile, std::string& error);
  // A server session on the socket `fd` (which stays the caller's), or null.
  SslPtr NewSession(int fd) const;

 private:
  SslCtxPtr context_;
};

// OpenSSL's queued error texts, joined; clears the queue.
std::string TakeTlsErrors();
