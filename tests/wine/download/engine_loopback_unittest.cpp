// The download engine's survey on the real Windows layer (Wine): the ICMP
// echo that ranks mirrors, and the length and capacity queries the survey
// sends to each mirror of a descriptor read from a Windows path.
//
// tests/wine/run_win32_unittests starts the mirrors (orvane-mirror of the
// host build), writes their descriptor and hands it over in the environment:
//   ORVANE_TEST_DESCRIPTOR    the descriptor file, as a Windows path
//   ORVANE_TEST_MIRROR_URLS   the mirrors' base URLs, separated by ';'
//   ORVANE_TEST_PACKAGE_SIZE  its length in bytes
// Without them these tests fail: they never pass by not running.
// The survey's questions are asked here one at a time, on the test's own
// thread; the whole threaded download is engine_download_unittest.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "download/curl_mirror_prober.h"
#include "download/descriptor.h"
#include "download/error_codes.h"
#include "download/mirror_url.h"
#include "system/icmp_ping.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"
#include "wine/download/loopback_mirror_settings.h"

namespace {

using wine_engine_test::HostText;
using wine_engine_test::Setting;
using wine_engine_test::Split;

}  // namespace

// The survey drops every mirror (other than the fallback) whose host does
// not answer an echo: on loopback each mirror's host must answer, quickly.
TEST(EngineWin32Test, IcmpEchoAnswersForTheLoopbackMirrors) {
  std::string urls;
  ASSERT_TRUE(Setting("ORVANE_TEST_MIRROR_URLS", urls));
  std::vector<std::string> hosts{"127.0.0.1"};
  for (const std::string& url : Split(urls, ';')) hosts.push_back(HostWithoutPort(HostText(url)));
  for (const std::string& host : hosts) {
    uint32_t roundTripMs = kEchoTimeoutMs;
    EXPECT_TRUE(PingHost(host, roundTripMs)) << "no echo reply from " << host;
    EXPECT_LT(roundTripMs, kEchoTimeoutMs) << host;
  }
  // A raised cancel flag ends the wait at once, without a reply.
  const std::atomic<bool> cancel{true};
  uint32_t roundTripMs = 0;
  EXPECT_FALSE(PingHost("127.0.0.1", roundTripMs, &cancel));
}

// The survey's requests for every mirror of the descriptor, made as the
// engine makes them: the host (without the port) answers an echo, the HEAD
// length is the descriptor's size, and the flag page allows the mirror.
TEST(EngineWin32Test, SurveyQueriesAnswerForTheDescriptorsMirrors) {
  std::string descriptor, urls, sizeText;
  ASSERT_TRUE(Setting("ORVANE_TEST_DESCRIPTOR", descriptor));
  ASSERT_TRUE(Setting("ORVANE_TEST_MIRROR_URLS", urls));
  ASSERT_TRUE(Setting("ORVANE_TEST_PACKAGE_SIZE", sizeText));
  const std::vector<std::string> mirrors = Split(urls, ';');

  DownloadItem item;
  ASSERT_EQ(LoadDescriptorFile(AnsiToWide(descriptor), item), DownloadError::NoError) << descriptor;
  EXPECT_EQ(item.FileSize(), std::stoull(sizeText));
  EXPECT_EQ(item.blockDigests.size(), (item.FileSize() + kDigestBlockSize - 1) / kDigestBlockSize);

  const std::atomic<bool> cancel{false};
  CurlMirrorProber prober(cancel, ProxySettings());
  size_t listed = 0;
  for (const MirrorRecord& mirror : item.mirrors) {
    if (!mirror.enabled) continue;
    ++listed;
    const std::string host = GetHostFromUrl(mirror.url);
    EXPECT_NE(std::find_if(mirrors.begin(), mirrors.end(),
                           [&](const std::string& base) { return HostText(base) == host; }),
              mirrors.end())
        << mirror.url << " is not one of " << urls;
    int32_t roundTripMs = 0;
    EXPECT_TRUE(prober.Ping(mirror.url, roundTripMs)) << mirror.url;
    EXPECT_EQ(prober.Length(mirror.url), static_cast<int64_t>(item.FileSize())) << mirror.url;
    EXPECT_TRUE(prober.NotFull(mirror.url)) << mirror.url;
  }
  EXPECT_EQ(listed, mirrors.size());
}
