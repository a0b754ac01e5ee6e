// The engine over HTTPS: every transfer verifies the mirror's certificate and
// host name. A test CA made with the openssl command for each test is trusted
// through the engine's test hook; mirrors serve HTTPS on 127.0.0.1.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "system/curl_tls.h"

namespace engine_test {
namespace {

constexpr size_t kPackageSize = 1048576 + 300000;
constexpr const char* kAddress = "127.0.0.1";

// The openssl command from PATH, or empty.
std::string FindOpenssl() {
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

class EngineTlsTest : public EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certs_.Ready()) << certs_.Error();
    SetTlsCaFileForTesting(certs_.CaCert());
    MakePackage(kPackageSize);
    pingTimes_[kAddress] = 5;
  }
  void TearDown() override { SetTlsCaFileForTesting(""); }

  // An HTTPS mirror of `file` at `urlPath` on 127.0.0.1 with `cert`;
  // stopped by the test's end.
  MirrorProcess& StartHttpsMirror(const std::string& file, const CertFiles& cert,
                                  const std::string& urlPath = UrlPath(false)) {
    mirrors_.push_back(std::make_unique<MirrorProcess>(
        std::vector<std::string>{"--file", file, "--bind", kAddress, "--url-path", urlPath,
                                 "--tls-cert", cert.cert, "--tls-key", cert.key}));
    return *mirrors_.back();
  }

  ScratchFolder certFolder_;
  TestCertificates certs_{certFolder_.Path()};
};

TEST_F(EngineTlsTest, AMirrorWithACertificateTheTrustedCaSignedServesTheFileOverHttps) {
  MirrorProcess& mirror = StartHttpsMirror(package_, certs_.SignedForLoopback());
  ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
  ASSERT_EQ(mirror.BaseUrl().rfind("https://", 0), 0u) << mirror.BaseUrl();
  const std::string url = mirror.Url(UrlPath(false));
  // The descriptor comes over HTTPS too, from a second mirror process.
  const std::string descriptor = scratch_.WriteFile("descriptor.xml", Descriptor({url}));
  MirrorProcess& descriptorServer =
      StartHttpsMirror(descriptor, certs_.SignedForLoopback(), "/descriptor.xml");
  ASSERT_TRUE(descriptorServer.IsRunning()) << descriptorServer.Error();

  auto downloader = NewDownloader();
  ASSERT_EQ(downloader->StartFromUrl(descriptorServer.Url("/descriptor.xml"), target_), kS_OK);
  Event end{0, 0, 0};
  ASSERT_TRUE(events_.WaitForEnd(end));
  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_TRUE(TargetBytes() == bytes_) << "the target differs from the package";

  std::vector<MirrorRecord> used;
  downloader->GetUsedUrls(used);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].url, url);
  // The length query, the capacity page and the ranges all went over TLS.
  bool head = false;
  bool flag = false;
  for (const LoggedRequest& request : mirror.Requests()) {
    EXPECT_NE(request.end, "tls-failed");
    head = head || (request.method == "HEAD" && request.status == 200);
    flag = flag || (request.path == "/flag.php" && request.status == 200);
  }
  EXPECT_TRUE(head);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(Gets(0).empty());
  for (const LoggedRequest& get : Gets(0)) EXPECT_EQ(get.status, 206) << get.range;
}

TEST_F(EngineTlsTest, AMirrorWithoutAValidCertificateForItsAddressIsNotUsed) {
  struct Case {
    const char* name;
    CertFiles cert;
    bool handshakeRefused;  // the client refuses during the handshake (no trusted chain)
  };
  const Case cases[] = {
      {"self-signed, not by the trusted CA", certs_.SelfSigned(), true},
      {"signed by the trusted CA for another address", certs_.SignedForOtherAddress(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    std::remove(target_.c_str());
    MirrorProcess& mirror = StartHttpsMirror(package_, c.cert);
    ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
    EventRecorder events;
    ProbedDownloader downloader(pingTimes_);
    downloader.SetCallback(events.Callback());
    const std::string descriptor = Descriptor({mirror.Url(UrlPath(false))});
    ASSERT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end));

    EXPECT_EQ(end.event, kEventFailed);
    EXPECT_EQ(downloader.GetErrorCode(),
              static_cast<int32_t>(DownloadError::DownloadCheckUrlError));
    std::vector<MirrorRecord> all;
    downloader.GetAllUrlInfo(all);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all[0].pingOk);
    EXPECT_FALSE(all[0].enabled);
    EXPECT_EQ(all[0].reportedSize, -1) << "the length query was answered";
    std::vector<MirrorRecord> used;
    downloader.GetUsedUrls(used);
    EXPECT_TRUE(used.empty());
    EXPECT_FALSE(std::filesystem::exists(target_) && std::filesystem::file_size(target_) > 0);

    // The engine did connect, and the mirror answered nothing. The mirror
    // logs a connection when it has closed it, which may come a moment after
    // the run ended: wait for the refused handshake's line.
    const std::vector<LoggedRequest> requests =
        c.handshakeRefused ? mirror.WaitForRequests(1) : mirror.Requests();
    for (const LoggedRequest& request : requests) {
      EXPECT_EQ(request.status, 0) << request.method << " " << request.path << " was answered";
    }
    if (c.handshakeRefused) {
      ASSERT_FALSE(requests.empty());
      EXPECT_EQ(requests[0].end, "tls-failed");
    }
  }
}

// Nothing in the product turns certificate or host-name checks off, or lets
// a transfer skip ApplyTlsOptions by asking for no verification itself.
TEST(EngineTlsSource, NoProductSourceSwitchesVerificationOff) {
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  const std::filesystem::path src = root / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
  const std::regex off(
      R"(CURLOPT_(PROXY_)?SSL_VERIFY(PEER|HOST)\s*,\s*(0L?|false)\s*\)|SSL_VERIFY_NONE|CURLSSLOPT_NO_REVOKE)");
  const std::regex on(R"(CURLOPT_SSL_VERIFYPEER\s*,\s*1L\s*\))");
  size_t scanned = 0;
  size_t verifying = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    ++scanned;
    EXPECT_FALSE(std::regex_search(text, off)) << entry.path();
    if (std::regex_search(text, on)) ++verifying;
  }
  EXPECT_GT(scanned, 10u);
  EXPECT_EQ(verifying, 1u) << "peer verification is set in one shared place";
}

}  // namespace
}  // namespace engine_test
