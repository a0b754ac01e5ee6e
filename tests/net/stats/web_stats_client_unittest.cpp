// The web statistics client against orvane-mirror's stand-in
// user-information service on loopback: the request on the wire, the
// answer checks, the cache rule, the cache file, Stop with a worker still
// in its transfer, and TLS verification.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/mirror/mirror_process.h"
#include "stats/json_doc.h"
#include "stats/update_time.h"
#include "stats/user_info_request.h"
#include "stats/web_stats_cache.h"
#include "stats/web_stats_manager.h"
#include "system/curl_tls.h"
#include "system/text_encoding.h"

namespace webclient_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mirror_test::MirrorProcess;
using mirror_test::ScratchFolder;

// The client's log lines, collected from its worker threads.
std::mutex g_logLock;
// Lines as the client formatted them, each with its trailing "\n"; every access holds g_logLock.
std::vector<std::string> g_logLines;

// Formats into a fixed buffer, so anything past 4095 characters is cut off.
void CollectLog(const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(g_logLock);
  g_logLines.push_back(line);
}

// Returns a copy taken under the lock, so callers can compare it while workers keep logging.
std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> hold(g_logLock);
  return g_logLines;
}

// Yields "" for a file that cannot be opened.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Dates in the same format the client writes to update_time, so expected results can be built from
// them.
std::string Today() { return FormatUpdateTime(LocalToday()); }
std::string DaysAgo(int count) {
  return FormatUpdateTime(AddDays(LocalToday(), -count));
}

// A user-information answer with `data` as its data object.
std::string Answer(const std::string& data) { return R"({"cscode":0,"data":)" + data + "}"; }

// The stand-in service answering the content of a file that a test may
// change, each request stored below the scratch folder; the client's cache
// folder is the scratch folder too.
class WebStatsClientTest : public ::testing::Test {
 protected:
  // The log is cleared and the default answer, with token T1, is written before any service
  // starts.
  void SetUp() override {
    {
      std::lock_guard<std::mutex> hold(g_logLock);
      g_logLines.clear();
    }
    SetAnswer(Answer(R"({"api_version":3,"user_info":{"token_id":"T1"}})"));
  }
  void TearDown() override { SetUserInfoServiceBaseUrlForTesting(""); }

  // Starts the service with `extra` options and points the client at it.
  void StartService(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--user-info", answerFile_, "--user-info-dir", RecordDir()};
    args.insert(args.end(), extra.begin(), extra.end());
    service_ = std::make_unique<MirrorProcess>(args);
    ASSERT_TRUE(service_->IsRunning()) << service_->Error();
    SetUserInfoServiceBaseUrlForTesting(service_->BaseUrl());
  }

  // Tests rewrite this file between queries while the same service keeps running.
  void SetAnswer(const std::string& text) { std::ofstream(answerFile_) << text; }
  std::string RecordDir() const { return scratch_.Path() + "/records"; }
  // Ends with "/", and the folder that cannot be written later in the tests does too.
  std::string CacheFolder() const { return scratch_.Path() + "/"; }

  void WriteCache(const std::string& resultText) {
    // The cache holds the result text in Base64, the same form the client writes when writeCache
    // is set.
    std::ofstream(WebStatsCachePath(CacheFolder()), std::ios::binary) << Base64Encode(resultText);
  }

  WebStatsConfig Config() const {
    WebStatsConfig config;
    config.appId = "orvane_downloader";
    config.platform = "x86";
    config.machineId = "00-1a-2b-3c-4d-5e:08-60-6e-11-22-33";
    config.domain = "orvane-downloader.example";
    config.cacheFolder = CacheFolder();
    return config;
  }

  // One query to its end: the client's result text.
  std::string Query(const WebStatsConfig& config, std::string* token = nullptr) {
    std::shared_ptr<IWebStatsManager> client;
    EXPECT_TRUE(CreateWebStatsManager(config, client));
    if (!client) return "<no client>";
    client->SetLogCallback(&CollectLog);
    EXPECT_TRUE(client->Init());
    client->Start();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!client->IsFinished() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(client->IsFinished());
    const std::string result = client->GetResult();
    if (token != nullptr) *token = client->GetToken();
    EXPECT_TRUE(client->Stop());
    return result;
  }

  // The stored requests: each record's "head" and "body".
  std::vector<std::pair<std::string, std::string>> Records() const {
    std::vector<fs::path> folders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(RecordDir(), error)) {
      folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    std::vector<std::pair<std::string, std::string>> records;
    for (const fs::path& folder : folders) {
      records.emplace_back(ReadFile(folder / "head"), ReadFile(folder / "body"));
    }
    return records;
  }

  ScratchFolder scratch_;
  std::string answerFile_ = scratch_.Path() + "/answer.json";
  std::unique_ptr<MirrorProcess> service_;
};

TEST_F(WebStatsClientTest, RequestOnTheWireAndTheAcceptedAnswer) {
  SetAnswer(Answer(
      R"({"api_version":3,"user_info":{"token_id":"T1","level":2},"download_info":[],"extra":[1,{"a":"b"}]})"));
  StartService();
  WebStatsConfig config = Config();
  // A quote, a backslash and a newline check that the body escapes the email and that it parses
  // back unchanged.
  config.email = "quote\"back\\slash\nline@example.com";
  std::string token;
  const std::string result = Query(config, &token);

  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::string> head;
  std::istringstream headText(records[0].first);
  for (std::string line; std::getline(headText, line);) {
    // HTTP header lines end in CRLF, and getline leaves the CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    head.push_back(line);
  }
  ASSERT_FALSE(head.empty());
  EXPECT_EQ(head[0], "POST /api/user/info HTTP/1.1");
  for (const char* line :
       {"Content-Type: application/json", "charsets: utf-8", "User-Agent: utilities"}) {
    EXPECT_NE(std::find(head.begin(), head.end(), line), head.end()) << line;
  }
  // The body must match BuildUserInfoRequestBody byte for byte.
  EXPECT_EQ(records[0].second, BuildUserInfoRequestBody(config));
  JsonDoc body;
  ASSERT_TRUE(body.Parse(records[0].second)) << records[0].second;
  std::string email;
  EXPECT_TRUE(body.GetString("email", email));
  EXPECT_EQ(email, config.email);

  // The data object, download_info worked in (nothing related for kind 0),
  // the rest carried along, today's update_time added.
  EXPECT_EQ(result,
            R"({"api_version":3,"user_info":{"token_id":"T1","level":2},"extra":[1,{"a":"b"}],)"
            R"("update_time":")" +
                Today() + "\"}");
  EXPECT_EQ(token, "T1");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Check web api version,3.0\n"});
}

TEST_F(WebStatsClientTest, ServiceUpdateTimeStays) {
  SetAnswer(
      Answer(R"({"api_version":1,"update_time":"2020-Feb-02","user_info":{"token_id":"X"}})"));
  StartService();
  // An answer that has its own update_time keeps it and its member order; nothing is appended.
  EXPECT_EQ(Query(Config()),
            R"({"api_version":1,"update_time":"2020-Feb-02","user_info":{"token_id":"X"}})");
}

TEST_F(WebStatsClientTest, CachedAnswerKeptOrReplaced) {
  StartService();
  const std::string fresh =
      R"({"api_version":3,"user_info":{"token_id":"T1"},"update_time":")" + Today() + "\"}";
  const struct {
    const char* what;
    std::string cached;
    bool kept;
  } kCases[] = {
      {"30 days old",
       R"({"api_version":3,"user_info":{"token_id":"C"},"update_time":")" + DaysAgo(30) + "\"}",
       true},
      {"31 days old",
       R"({"api_version":3,"user_info":{"token_id":"C"},"update_time":")" + DaysAgo(31) + "\"}",
       false},
      {"empty token, however recent",
       R"({"api_version":3,"user_info":{"token_id":""},"update_time":")" + Today() + "\"}", false},
      {"another api version",
       R"({"api_version":2,"user_info":{"token_id":"C"},"update_time":")" + Today() + "\"}", false},
      {"an update time that is no date",
       R"({"api_version":3,"user_info":{"token_id":"C"},"update_time":"recently"})", false},
  };
  for (const auto& c : kCases) {
    WriteCache(c.cached);
    EXPECT_EQ(Query(Config()), c.kept ? c.cached : fresh) << c.what;
  }
  // Every case made one request, so the service is asked even when the cache is kept; the rule
  // only decides which text is the result.
  EXPECT_EQ(Records().size(), std::size(kCases));
}

TEST_F(WebStatsClientTest, RejectedAnswersKeepThePreviousResult) {
  StartService();
  const std::string cached = R"({"api_version":9,"user_info":{"token_id":"C"}})";
  const struct {
    std::string answer;
    std::vector<std::string> lines;
  } kCases[] = {
      {R"({"cscode":1,"data":{"api_version":3}})",
       {"Get cscode from Web stats failed, {\"cscode\":1,\"data\":{\"api_version\":3}}\n"}},
      {R"({"cscode":"0","data":{"api_version":3}})",
       {"Get cscode from Web stats failed, {\"cscode\":\"0\",\"data\":{\"api_version\":3}}\n"}},
      {"not json", {"Get cscode from Web stats failed, not json\n"}},
      {R"({"cscode":0})", {"Get data from Web stats failed, {\"cscode\":0}\n"}},
      {R"({"cscode":0,"data":[1]})",
       {"Get data from Web stats failed, {\"cscode\":0,\"data\":[1]}\n"}},
      {R"({"cscode":0,"data":{"api_version":"3"}})",
       {"Check web api version,0.9\n",
        "Parse api version failed,{\"cscode\":0,\"data\":{\"api_version\":\"3\"}}\n"}},
  };
  for (const auto& c : kCases) {
    {
      std::lock_guard<std::mutex> hold(g_logLock);
      g_logLines.clear();
    }
    SetAnswer(c.answer);
    WriteCache(cached);
    std::string token;
    // The cached text and its token stay the result after each refusal.
    EXPECT_EQ(Query(Config(), &token), cached) << c.answer;
    EXPECT_EQ(token, "C");
    EXPECT_EQ(LogLines(), c.lines) << c.answer;
  }
}

TEST_F(WebStatsClientTest, HttpErrorIsAnAnswerNotARetry) {
  // The service fails the first five queries; this test makes only one.
  StartService({"--user-info-fail-first", "5"});
  // A cache whose text must come back unchanged when the answer fails.
  WriteCache(R"({"api_version":9})");
  EXPECT_EQ(Query(Config()), R"({"api_version":9})");
  // One transfer that completed: no second attempt for a 500.
  EXPECT_EQ(Records().size(), 1u);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Get cscode from Web stats failed, ", 0), 0u) << lines[0];
}

TEST_F(WebStatsClientTest, WritesTheCacheFileWhenAsked) {
  StartService();
  WebStatsConfig config = Config();
  // Asks the client to write the result to the cache file after a good answer.
  config.writeCache = true;
  const std::string result = Query(config);
  EXPECT_EQ(ReadFile(WebStatsCachePath(CacheFolder())), Base64Encode(result));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Check web api version,3.0\n",
                                                  "CheckNewVersion: Update cache file success\n"}));
  // A cache that cannot be written is logged as failed.
  {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_logLines.clear();
  }
  // This folder does not exist and is not created, so the write fails.
  config.cacheFolder = scratch_.Path() + "/missing/";
  Query(config);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Check web api version,3.0\n",
                                                  "Error: write cache file failed!\n",
                                                  "CheckNewVersion: Update cache file failed\n"}));
}

TEST_F(WebStatsClientTest, StopWithAWorkerStillInItsTransfer) {
  StartService({"--user-info-hang"});
  {
    std::shared_ptr<IWebStatsManager> client;
    ASSERT_TRUE(CreateWebStatsManager(Config(), client));
    client->SetLogCallback(&CollectLog);
    client->Start();
    // The request has arrived and is held: the worker waits in its transfer.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the held request is stored, which proves the worker is inside its transfer.
    while (Records().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_FALSE(client->IsFinished());
    // Stop returns and the client counts as finished while the worker is still blocked.
    EXPECT_TRUE(client->Stop());
    EXPECT_TRUE(client->IsFinished());
    // The client goes while its worker still runs.
  }
  // The interrupted worker ends its transfer by itself and makes no further
  // attempt; under AddressSanitizer a touch of the freed client would fail.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits for the worker's single error line after its transfer ends.
  while (LogLines().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("error curl post: ", 0), 0u) << lines[0];
  // Time enough for a retry to show up; none may arrive.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Records().size(), 1u);
}

// A certificate for 127.0.0.1 signed by itself, made with the openssl
// command; empty when that fails.
bool MakeSelfSignedCertificate(const std::string& folder, std::string& cert, std::string& key) {
  cert = folder + "/server.pem";
  key = folder + "/server.key";
  const mirror_test::ProgramResult made = mirror_test::RunProgram(
      "/usr/bin/openssl",
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
       "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", key, "-out", cert},
      30s);
  // Fails if openssl could not run or exited with an error.
  return made.exited && made.exitCode == 0;
}

TEST_F(WebStatsClientTest, HttpsPeerIsVerified) {
  std::string cert;
  std::string key;
  ASSERT_TRUE(MakeSelfSignedCertificate(scratch_.Path(), cert, key));
  StartService({"--tls-cert", cert, "--tls-key", key});
  ASSERT_EQ(service_->BaseUrl().rfind("https://", 0), 0u);

  // Not trusted: three refused handshakes, the result as it was.
  WriteCache(R"({"api_version":9})");
  EXPECT_EQ(Query(Config()), R"({"api_version":9})");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("error curl post: ", 0), 0u) << lines[0];
  // No record: the request never got past the handshake.
  EXPECT_EQ(Records().size(), 0u);

  // Trusted: the answer comes through.
  SetTlsCaFileForTesting(cert);
  std::string token;
  Query(Config(), &token);
  // Reset at once, since TearDown here does not reset the CA file.
  SetTlsCaFileForTesting("");
  EXPECT_EQ(token, "T1");
  EXPECT_EQ(Records().size(), 1u);
}

}  // namespace
}  // namespace webclient_test
