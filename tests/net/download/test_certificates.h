// Certificates for HTTPS mirrors on loopback, made with the openssl command
// for each test: a test CA, a server certificate it signed for 127.0.0.1,
// one it signed for 127.0.0.2 only, and a self-signed one for 127.0.0.1.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/mirror/mirror_process.h"

namespace engine_test {

using namespace std::chrono_literals;

// The openssl command from PATH, or empty.
inline std::string FindOpenssl() {
  const char* path = getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/openssl";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Extensions of the test certificates; the subjects come on the command line.
constexpr char kOpensslConfig[] = R"(
[req]
distinguished_name = subject
prompt = no
[subject]
CN = unused
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
[other_address]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.2
)";

// A certificate and its key, as files.
struct CertFiles {
  std::string cert;
  std::string key;
};

// The test CA and three server certificates, all valid for a day:
// `signed_` for 127.0.0.1 by the CA, `selfSigned` for 127.0.0.1 by itself,
// and `otherAddress` by the CA for 127.0.0.2 only.
class TestCertificates {
 public:
  explicit TestCertificates(const std::string& folder) : folder_(folder) {
    openssl_ = FindOpenssl();
    if (openssl_.empty()) {
      error_ = "no openssl command on PATH";
      return;
    }
    config_ = folder_ + "/openssl.cnf";
    std::ofstream(config_) << kOpensslConfig;
    caCert_ = folder_ + "/ca.pem";
    const std::string caKey = folder_ + "/ca.key";
    if (!Run({"req", "-x509", "-config", config_, "-extensions", "ca", "-subj",
              "/CN=Orvane test CA", "-days", "1", "-out", caCert_, "-keyout", caKey})) {
      return;
    }
    signed_ = Signed("server", "server", caKey);
    otherAddress_ = Signed("other", "other_address", caKey);
    selfSigned_ = {folder_ + "/self.pem", folder_ + "/self.key"};
    Run({"req", "-x509", "-config", config_, "-extensions", "server", "-subj", "/CN=127.0.0.1",
         "-days", "1", "-out", selfSigned_.cert, "-keyout", selfSigned_.key});
  }

  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& CaCert() const { return caCert_; }
  const CertFiles& SignedForLoopback() const { return signed_; }
  const CertFiles& SelfSigned() const { return selfSigned_; }
  const CertFiles& SignedForOtherAddress() const { return otherAddress_; }

 private:
  CertFiles Signed(const std::string& name, const std::string& extensions,
                   const std::string& caKey) {
    const CertFiles files{folder_ + "/" + name + ".pem", folder_ + "/" + name + ".key"};
    const std::string request = folder_ + "/" + name + ".csr";
    if (Run({"req", "-new", "-config", config_, "-subj", "/CN=" + name, "-out", request, "-keyout",
             files.key})) {
      Run({"x509", "-req", "-in", request, "-CA", caCert_, "-CAkey", caKey, "-set_serial",
           std::to_string(++serial_), "-days", "1", "-extfile", config_, "-extensions", extensions,
           "-out", files.cert});
    }
    return files;
  }

  // Runs openssl with an EC P-256 key for every new key; records the first failure.
  bool Run(std::vector<std::string> args) {
    if (!error_.empty()) return false;
    if (args[0] == "req") {
      args.insert(args.end(),
                  {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"});
    }
    const mirror_test::ProgramResult result = mirror_test::RunProgram(openssl_, args, 30s);
    if (!result.exited || result.exitCode != 0) {
      error_ = "openssl " + args[0] + " failed: " + result.output;
      return false;
    }
    return true;
  }

  const std::string folder_;
  std::string openssl_;
  std::string config_;
  std::string caCert_;
  CertFiles signed_;
  CertFiles selfSigned_;
  CertFiles otherAddress_;
  int serial_ = 1;
  std::string error_;
};

}  // namespace engine_test
