// The client without a service: its cache, its token, its idle operations,
// and a query to a port nobody listens on.
#include "stats/web_stats_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "stats/web_stats_cache.h"
#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"
#include "system/text_encoding.h"
#include "unit/system/machine_test_support.h"

namespace {

// The trailing "/" matters because WebStatsCachePath joins folder and name by plain concatenation.
std::string CacheFolder() { return MachineRoot() + "/"; }

// Writes the file in the form the client reads: Base64 of the result text. A failed ASSERT here
// ends only this helper, not the calling test.
void WriteCache(const std::string& resultText) {
  ASSERT_TRUE(
      WriteWholeFile(AnsiToWide(WebStatsCachePath(CacheFolder())), Base64Encode(resultText)));
}

// Each case starts and ends without a cache file.
class WebStatsManagerTest : public ::testing::Test {
 protected:
  // Deleting in both SetUp and TearDown keeps a cache written by one case from being loaded at
  // creation by the next.
  void SetUp() override { DeleteFileAt(AnsiToWide(WebStatsCachePath(CacheFolder()))); }
  void TearDown() override { SetUp(); }
};

// Uses a fixed identity and the given cache folder. Creation loads that folder's cache file, so
// whatever a test wrote beforehand is what GetResult returns.
std::shared_ptr<IWebStatsManager> MakeClient(const std::string& cacheFolder) {
  WebStatsConfig config;
  config.appId = "orvane_downloader";
  config.platform = "x86";
  config.machineId = "00-1a-2b-3c-4d-5e";
  config.domain = "orvane-downloader.example";
  config.cacheFolder = cacheFolder;
  std::shared_ptr<IWebStatsManager> client;
  EXPECT_TRUE(CreateWebStatsManager(config, client));
  EXPECT_TRUE(client);
  return client;
}

// A client that was never started has no result and no token, refuses an upload, and gives 0 from
// the cookie lookup for every folder and flag tried.
TEST_F(WebStatsManagerTest, IdleClient) {
  const auto client = MakeClient(CacheFolder());
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Init());
  EXPECT_EQ(client->GetResult(), "");
  EXPECT_EQ(client->GetToken(), "");
  // Nothing started: finished.
  EXPECT_TRUE(client->IsFinished());
  EXPECT_FALSE(client->UploadOptionTryData(OptionTryData{1, "x"}));
  for (const char* folder : {"", "C:\\Program Files\\Orvane Downloader\\", "/nowhere"}) {
    for (int32_t flag : {0, 1, -1}) EXPECT_EQ(client->GetTokenFromCookies(folder, flag), 0);
  }
  EXPECT_TRUE(client->Stop());
  EXPECT_TRUE(client->IsFinished());
}

TEST_F(WebStatsManagerTest, LoadsTheCacheFileAtCreation) {
  const std::string cached =
      R"({"api_version":2,"user_info":{"token_id":"cached-token"},"update_time":"2024-Jan-05"})";
  WriteCache(cached);
  const auto client = MakeClient(CacheFolder());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->GetResult(), cached);
  EXPECT_EQ(client->GetToken(), "cached-token");
  // Another folder has no cache file.
  const auto other = MakeClient(CacheFolder() + "Documents/");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->GetResult(), "");
}

// The token is taken from token_id only when it is a string inside a user_info object. Any other
// shape, or text that is not JSON, gives an empty token and creation still succeeds.
TEST_F(WebStatsManagerTest, TokenOnlyFromAStringInAUserInfoObject) {
  const struct {
    const char* result;
    const char* token;
  } kCases[] = {
      {R"({"user_info":{"token_id":"T1"}})", "T1"},
      {R"({"user_info":{"token_id":""}})", ""},
      {R"({"user_info":{"token_id":12}})", ""},
      {R"({"user_info":"T1"})", ""},
      {R"({"token_id":"T1"})", ""},
      {"not json", ""},
  };
  // A fresh client is made for each case because the cache is read when the client is created.
  for (const auto& c : kCases) {
    WriteCache(c.result);
    const auto client = MakeClient(CacheFolder());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->GetToken(), c.token) << c.result;
  }
}

// With the override in place the query fails. The client must still finish, keep the cached result
// and token, and log exactly one line.
TEST_F(WebStatsManagerTest, UnreachableServiceKeepsTheCachedResult) {
  const std::string cached = R"({"api_version":2,"user_info":{"token_id":"T"}})";
  WriteCache(cached);
  // Port 9 (discard) on loopback: nobody listens, every attempt is refused.
  SetUserInfoServiceBaseUrlForTesting("http://127.0.0.1:9");
  std::vector<std::string> lines;
  {
    // The lines are taken inside this block, while the capture still exists.
    LogCapture log;
    const auto client = MakeClient(CacheFolder());
    ASSERT_TRUE(client);
    client->SetLogCallback(&WriteLog);
    client->Start();
    // Polls every 20 ms for at most 30 seconds, so a hung attempt fails the test instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!client->IsFinished() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(client->IsFinished());
    EXPECT_EQ(client->GetResult(), cached);
    EXPECT_EQ(client->GetToken(), "T");
    EXPECT_TRUE(client->Stop());
    lines = log.Lines();
  }
  // Cleared before the ASSERTs below, so a failed assertion cannot leave the override set for
  // later tests.
  SetUserInfoServiceBaseUrlForTesting("");
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 only tests whether the line starts with the prefix.
  EXPECT_EQ(lines[0].rfind("error curl post: ", 0), 0u) << lines[0];
}

}  // namespace
