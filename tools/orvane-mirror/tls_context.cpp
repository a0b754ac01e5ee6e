/*
 * Wraps OpenSSL for the mirror. Load builds one server context from a certificate chain and a key,
 * checking each step and turning OpenSSL's error queue into text. NewSession then makes a session
 * bound to an accepted socket.
 */
#include "tls_context.h"

#include <openssl/err.h>

std::string TakeTlsErrors() {
  std::string text;
  // Drains the queue oldest first, so no error carries over into a later report. Each error text
  // is cut to 255 characters.
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

bool TlsContext::Load(const std::string& certFile, const std::string& keyFile, std::string& error) {
  // A second call to Load replaces the earlier context.
  context_.reset(SSL_CTX_new(TLS_server_method()));
  if (!context_) {
    error = "cannot make a TLS context: " + TakeTlsErrors();
    return false;
  }
  // Protocol versions below TLS 1.2 are refused.
  SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
  // A client that closes without close_notify has left, as over plain TCP.
  SSL_CTX_set_options(context_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
  if (SSL_CTX_use_certificate_chain_file(context_.get(), certFile.c_str()) != 1) {
    error = "cannot use the certificate " + certFile + ": " + TakeTlsErrors();
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(context_.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = "cannot use the key " + keyFile + ": " + TakeTlsErrors();
    return false;
  }
  // Catches a key that loads but does not match the certificate.
  if (SSL_CTX_check_private_key(context_.get()) != 1) {
    error = "the key " + keyFile + " does not belong to the certificate: " + TakeTlsErrors();
    return false;
  }
  return true;
}

SslPtr TlsContext::NewSession(int fd) const {
  SslPtr session(SSL_new(context_.get()));
  // A session that cannot take the descriptor is freed, and null is returned.
  if (session && SSL_set_fd(session.get(), fd) != 1) session.reset();
  return session;
}
