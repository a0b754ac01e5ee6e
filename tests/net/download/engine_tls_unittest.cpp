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

#include "download/curl_mirror_prober.h"
#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "net/download/test_certificates.h"
#include "system/curl_tls.h"
#include "system/install_log.h"

namespace engine_test {
namespace {

constexpr size_t kPackageSize = 1048576 + 300000;
constexpr const char* kAddress = "127.0.0.1";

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

  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor({url}));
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

// The trusted roots are read from the CA file once and shared by every
// later transfer: a second run verifies the mirror although the file is gone.
TEST_F(EngineTlsTest, TheTrustedRootsAreReadOnceAndSharedByLaterTransfers) {
  MirrorProcess& mirror = StartHttpsMirror(package_, certs_.SignedForLoopback());
  ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
  const std::string descriptor = Descriptor({mirror.Url(UrlPath(false))});
  std::string caText;
  {
    std::ifstream ca(certs_.CaCert(), std::ios::binary);
    caText.assign(std::istreambuf_iterator<char>(ca), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(caText.empty());
  const auto runEnds = [&](const char* what) {
    SCOPED_TRACE(what);
    std::remove(target_.c_str());
    EventRecorder events;
    DownloaderCurl downloader(ProbedNetwork(pingTimes_));
    downloader.SetCallback(events.Callback());
    EXPECT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    EXPECT_TRUE(events.WaitForEnd(end));
    return end.event;
  };
  EXPECT_EQ(runEnds("with the CA file"), kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  ASSERT_EQ(std::remove(certs_.CaCert().c_str()), 0);
  EXPECT_EQ(runEnds("after the CA file was removed"), kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);

  // A CA file that cannot be read gives no store, and no chain verifies:
  // the mirror is not used.
  const std::string later = certFolder_.Path() + "/later-ca.pem";
  SetTlsCaFileForTesting(later);
  EXPECT_EQ(runEnds("before the CA file exists"), kEventFailed);
  // That failure is not kept: once the file is there, the next
  // verification reads it.
  {
    std::ofstream ca(later, std::ios::binary);
    ca << caText;
  }
  EXPECT_EQ(runEnds("once the CA file exists"), kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
}

TEST_F(EngineTlsTest, AMirrorWithoutAValidCertificateForItsAddressIsNotUsed) {
  struct Case {
    const char* name;
    CertFiles cert;
    bool handshakeRefused;  // the client refuses during the handshake (no trusted chain)
  };
  // A certificate that no trusted CA signed is a row of the mirror fault
  // matrix (engine_fault_matrix_unittest.cpp).
  const Case cases[] = {
      {"signed by the trusted CA for another address", certs_.SignedForOtherAddress(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    std::remove(target_.c_str());
    MirrorProcess& mirror = StartHttpsMirror(package_, c.cert);
    ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
    EventRecorder events;
    DownloaderCurl downloader(ProbedNetwork(pingTimes_));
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

// A survey request whose TLS session fails at once (the mirror closes the
// connection before its handshake, as a handshake spoiled on the client's
// side ends) is asked once more over https, and the log gives libcurl's code
// and words for each failure; a second failure is final for that scheme.
TEST_F(EngineTlsTest, ASurveyRequestWhoseTlsSessionFailsIsAskedOnceMore) {
  struct Case {
    const char* name;
    bool flagPage;        // the flag page, else the length query
    const char* dropped;  // connections the mirror closes before their handshake
    bool answered;        // NotFull true, or the package's length
    size_t askedAgain;    // failures logged as "asked once more"
  };
  const Case cases[] = {
      {"flag page, a sound session", true, "0", true, 0},
      {"flag page, the first session fails", true, "1", true, 1},
      {"flag page, both sessions fail", true, "2", false, 1},
      {"length query, the first session fails", false, "1", true, 1},
      {"length query, both sessions fail", false, "2", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    const CertFiles cert = certs_.SignedForLoopback();
    mirrors_.push_back(std::make_unique<MirrorProcess>(std::vector<std::string>{
        "--file", package_, "--bind", kAddress, "--url-path", UrlPath(false), "--tls-cert",
        cert.cert, "--tls-key", cert.key, "--drop-tls", c.dropped}));
    MirrorProcess& mirror = *mirrors_.back();
    ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
    const std::string url = mirror.Url(UrlPath(false));

    std::atomic<bool> cancel{false};
    CurlMirrorProber prober(cancel, ProxySettings());
    std::vector<std::string> lines;
    bool answered = false;
    {
      ScopedLogDeferral keep(lines);
      answered = c.flagPage ? prober.NotFull(url)
                            : prober.Length(url) == static_cast<int64_t>(kPackageSize);
    }
    EXPECT_EQ(answered, c.answered);
    size_t askedAgain = 0;
    size_t failedOverHttps = 0;
    const std::regex failure(
        R"(^Download : (flag page|length query of) https://\S+ failed, )"
        R"(curl code (35|55|56) \(.+\) after \d+ ms \(connected \d+ ms, TLS \d+ ms\))"
        R"((, asked once more)?\.\n$)");
    std::smatch parts;
    for (const std::string& line : lines) {
      if (!std::regex_match(line, parts, failure)) continue;
      ++failedOverHttps;
      if (parts[3].matched) ++askedAgain;
    }
    EXPECT_EQ(askedAgain, c.askedAgain);
    EXPECT_EQ(failedOverHttps, static_cast<size_t>(std::stoi(c.dropped)));

    // The mirror saw the dropped connections, then, where the request was
    // answered, the request itself over TLS.
    const size_t dropped = std::stoul(c.dropped);
    const std::vector<LoggedRequest> requests =
        mirror.WaitForRequests(dropped + (c.answered ? 1 : 0));
    size_t droppedSeen = 0;
    bool servedOverTls = false;
    for (const LoggedRequest& request : requests) {
      droppedSeen += request.end == "tls-dropped" ? 1 : 0;
      servedOverTls = servedOverTls || request.status == 200;
    }
    EXPECT_EQ(droppedSeen, dropped);
    EXPECT_EQ(servedOverTls, c.answered);
  }
}

// Nothing in the product turns certificate or host-name checks off, or lets
// a transfer skip ApplyTlsOptions by asking for no verification itself.
TEST(EngineTlsSource, NoProductSourceSwitchesVerificationOff) {
  const std::filesystem::path root(ORVANE_SOURCE_ROOT);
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
