// The start and end reports against the stand-in statistics and
// user-information services: what goes over the wire, when the install log
// travels along, how often a report is tried and when it counts as
// delivered. The recorded examples under tests/data/stats are compared here
// too (ORVANE_UPDATE_GOLDEN=1 rewrites them from a run).
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "config/localized_text.h"
#include "net/mirror/mirror_process.h"
#include "net/stats/scripted_server.h"
#include "net/stats/service_records.h"
#include "setup/download_stats.h"
#include "stats/capped_answer.h"
#include "stats/json_doc.h"
#include "stats/machine_identity.h"
#include "stats/report_retry.h"
#include "stats/report_sender.h"
#include "stats/stats_record.h"
#include "stats/user_token.h"
#include "stats/web_stats_manager.h"
#include "system/curl_tls.h"
#include "system/debug_switches.h"
#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/install_services.h"
#include "system/text_convert.h"

namespace stats_test {
namespace {

using namespace std::chrono_literals;
using mirror_test::MirrorProcess;
using mirror_test::ScratchFolder;

// The answer the user-information service serves in most tests: cscode 0 and a data object. The
// start report keeps api_version, user_info and update_time in this order, drops the empty
// download_info, and appends app and install.
constexpr char kUserInfoAnswer[] =
    R"({"cscode":0,"data":{"api_version":3,"user_info":{"token_id":"TOKEN-1"},)"
    R"("download_info":[],"update_time":"2024-Jan-05"}})";
// The install log's contents, written in SetUp; failure uploads must carry exactly these bytes as
// the zip entry install.log.
constexpr char kLogText[] = "00:00:00 : ====== setup ======\n00:00:01 : Exit app.\n";
// The first field caps the attempts: with this value the tests expect 10 attempts, and with {1,
// 0ms} they expect 1. A zero pause keeps the loops fast.
constexpr ReportRetry kQuickRetry{10, 0ms};

// The start report through the retry helper, without pauses.
RetryResult StartWithRetry(StatsRecord& record, const ReportRetry& retry) {
  // The pause callback does nothing, so no attempt waits, whatever delay SendWithRetry asks for.
  return SendWithRetry(
      retry, [&record] { return record.SendStartReport(); }, [](std::chrono::milliseconds) {});
}

// The clock every record reads through TestClock, in seconds. SetUp sets it to 1000, and tests
// move it forward to stamp each phase of a run.
std::atomic<uint32_t> g_now{0};
uint32_t TestClock() { return g_now.load(); }

// A loopback port where nothing listens: connections are refused at once.
uint16_t RefusedPort() {
  // The address is value-initialised, so sin_port is 0 and bind lets the kernel pick a free
  // loopback port. getsockname reads that port back. The socket is closed without listen, so later
  // connections to the port are refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Writes the bytes to a file because minizip opens archives by path, then maps each entry name to
// its contents. If the bytes are not a zip, the map is empty. If an entry cannot be opened, only
// the entries before it are returned.
std::map<std::string, std::string> ZipEntries(const std::string& bytes,
                                              const std::string& scratch) {
  const std::string path = scratch + "/upload.zip";
  WriteWholeFile(AnsiToWide(path), bytes);
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return entries;
  // unzGoToNextFile returns something other than UNZ_OK after the last entry, which ends the loop.
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[256] = {};
    unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    std::string content;
    char buffer[4096];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    unzCloseCurrentFile(zip);
    entries[name] = content;
  }
  unzClose(zip);
  return entries;
}

// Names come back in document order, and the tests compare that order. A parse failure is recorded
// with the text, and the empty document's names are still returned.
std::vector<std::string> MembersOf(const std::string& json) {
  JsonDoc doc;
  EXPECT_TRUE(doc.Parse(json)) << json;
  return doc.MemberNames();
}

JsonDoc Parsed(const std::string& json) {
  JsonDoc doc;
  EXPECT_TRUE(doc.Parse(json)) << json;
  return doc;
}

// A missing member or one that is not a string records a failure and yields "".
std::string StringOf(const JsonView& object, const char* name) {
  std::string value;
  EXPECT_TRUE(object.GetString(name, value)) << name;
  return value;
}

// Builds the failed-download outcome used by the downLoad_fail case and by the recorded failure
// example, so any change here changes failure_end_report.json. Mirror b starts as a copy of a, so
// only url, host, enabled, the ping fields and reportedSize differ.
DownloadOutcome FailedDownload() {
  MirrorRecord a;
  a.url = "https://dl1.example/orvane/pkg.exe";
  a.host = "dl1.example";
  a.enabled = true;
  a.pingTime = 23;
  a.pingOk = true;
  a.notFull = true;
  a.expectedSize = 52428800;
  a.reportedSize = 52428800;
  MirrorRecord b = a;
  b.url = "https://dl2.example/orvane/pkg.exe";
  b.host = "dl2.example";
  b.enabled = false;
  b.pingOk = false;
  b.pingTime = 0;
  b.reportedSize = -1;
  DownloadOutcome outcome;
  // Both mirrors, only a in the second list, one per-host figure for dl1, and a stall fallback
  // plus a failure fallback on the same host.
  BuildMirrorStats({a, b}, {a}, {{"dl1.example", 20480}},
                   {{"dl1.example", kFallbackForStall}, {"dl1.example", kFallbackForFailure}},
                   outcome);
  // The failure fields are set after BuildMirrorStats has filled the outcome.
  outcome.downloadOk = false;
  outcome.downloadErrorCode = 7;
  outcome.downloadErrorText = "ERR_CURL_FAILED";
  outcome.curlError = 28;
  outcome.lastFailLink = a.url;
  outcome.repairLink = "https://cdn.example/orvane/pkg.exe";
  outcome.fallbackKB = 1024.75;
  return outcome;
}

class StatsReportTest : public testing::Test {
 protected:
  void SetUp() override {
    // The start report stamps the run's start from this value, which is why the first test expects
    // app_run_second to be -1000.
    g_now = 1000;
    // Tests may rewrite user.json before StartServices to change what the service answers.
    answerFile_ = scratch_.WriteFile("user.json", kUserInfoAnswer);
    logPath_ = MachineRoot() + "/Documents/install.log";
    // The records are built with this path as logPath, and failed runs zip this file as
    // install.log.
    ASSERT_TRUE(WriteWholeFile(AnsiToWide(logPath_), kLogText));
    // Clears the cached token so that GetCachedToken only reflects what the current test's query
    // stored.
    SetCachedToken("");
  }
  void TearDown() override {
    // Empty or zero values reset the testing overrides, so the next test starts from the defaults.
    SetUserInfoServiceBaseUrlForTesting("");
    SetReportTimeoutForTesting(0);
    SetTlsCaFileForTesting("");
  }

  // The stand-in for both services, with `stats` options for the report endpoint.
  void StartServices(std::vector<std::string> stats = {}, std::vector<std::string> userInfo = {}) {
    // The service stores each report under Reports() and each user-information query under
    // Queries(). The tests count those stored records.
    std::vector<std::string> args = {"--stats-dir", Reports(),         "--user-info",
                                     answerFile_,   "--user-info-dir", Queries()};
    args.insert(args.end(), stats.begin(), stats.end());
    args.insert(args.end(), userInfo.begin(), userInfo.end());
    server_ = std::make_unique<MirrorProcess>(args);
    ASSERT_TRUE(server_->IsRunning()) << server_->Error();
    // From here on, user-information queries from any record go to this server, including records
    // whose report URL points elsewhere.
    SetUserInfoServiceBaseUrlForTesting(server_->BaseUrl());
  }

  // An empty reportUrl means this fixture's server, so StartServices must run first or server_ is
  // null. Each record gets the same fixed uuid unless one is given.
  std::unique_ptr<StatsRecord> MakeRecord(std::string reportUrl = "",
                                          std::string uuid = "5F2C7A1E9B3D4C8FA0E1B2C3D4E5F607") {
    StatsRecordArgs args;
    args.reportUrl = reportUrl.empty() ? server_->Url("/api/common_json_post/") : reportUrl;
    args.uuid = uuid;
    args.appKey = "orvane_downloader";
    args.version = "1141";
    args.logPath = logPath_;
    args.domain = "orvane-downloader.example";
    args.productId = "3002";
    args.productName = "Orvane Downloader";
    args.mail = "user@example.com";
    // The language the setup hands over: its texts' language.
    args.languageCode = GetLanguageCode();
    args.x64Edition = false;
    args.x64System = true;
    auto record = std::make_unique<StatsRecord>(args);
    // With TestClock, every stamp the record takes equals g_now at that moment.
    record->SetClockForTesting(&TestClock);
    // The reports are expected to show this value as app_from.
    record->SetAppFrom("official");
    return record;
  }

  std::string Reports() const { return scratch_.Path() + "/reports"; }
  std::string Queries() const { return scratch_.Path() + "/queries"; }

  ScratchFolder scratch_;
  std::string answerFile_;
  std::string logPath_;
  // Declared last, so it is destroyed first: the server process ends before scratch_ is destroyed.
  std::unique_ptr<MirrorProcess> server_;
};

TEST_F(StatsReportTest, StartReportIsTheServiceAnswerWithAppAndInstallAdded) {
  StartServices();
  auto record = MakeRecord();
  ASSERT_TRUE(record->SendStartReport());
  EXPECT_TRUE(record->UserInfoReady());
  EXPECT_EQ(GetCachedToken(), "TOKEN-1");

  // Returns the stored reports, and the size is checked as well as the contents.
  const auto reports = WaitForRecords(Reports(), 1);
  ASSERT_EQ(reports.size(), 1u);
  const StoredRequest& report = reports[0];
  // rfind(..., 0) == 0 checks that the head starts with this request line. The index travels both
  // in the query string and as a form part.
  EXPECT_EQ(
      report.head.rfind("POST /api/common_json_post/?index=common_soft_install HTTP/1.1\n", 0), 0u)
      << report.head;
  EXPECT_EQ(report.PartNames(), (std::vector<std::string>{"index", "json_data"}));
  EXPECT_EQ(report.Part("index")->data, "common_soft_install");

  const std::string& json = report.Part("json_data")->data;
  // A tab or newline would mean the JSON was printed with indentation rather than compactly.
  EXPECT_EQ(json.find_first_of("\t\n"), std::string::npos) << "printed with formatting: " << json;
  EXPECT_EQ(MembersOf(json), (std::vector<std::string>{"api_version", "user_info", "update_time",
                                                       "app", "install"}));
  JsonDoc doc = Parsed(json);
  EXPECT_EQ(doc.Member("user_info").Print(), R"({"token_id":"TOKEN-1"})");  // untouched
  const JsonView app = doc.Member("app");
  // install_way is appended after the other app members.
  EXPECT_EQ(app.MemberNames().back(), "install_way");
  EXPECT_EQ(StringOf(app, "install_way"), "online");
  EXPECT_EQ(StringOf(app, "app_from"), "official");
  // "x86" and the "x64" below match x64Edition = false and x64System = true in MakeRecord.
  EXPECT_EQ(StringOf(app, "type"), "x86");
  EXPECT_EQ(StringOf(doc.Member("install"), "install_status"), "start");
  EXPECT_EQ(StringOf(doc.Member("install"), "system_type"), "x64");
  // The attempt stamped the run's start: with no end stamped yet, the run
  // lasts minus that stamp.
  EXPECT_EQ(record->BuildEndInstallObject(FinishOptions()).Member("app_run_second").Print(),
            "-1000");
  // One query per start report.
  EXPECT_EQ(WaitForRecords(Queries(), 1).size(), 1u);
}

TEST_F(StatsReportTest, WithoutAnAnswerTheSetupBuildsUserInfo) {
  // Failing the first 100 queries leaves this record's query without a usable answer.
  StartServices({}, {"--user-info-fail-first", "100"});
  auto record = MakeRecord();
  ASSERT_TRUE(record->SendStartReport());
  EXPECT_TRUE(record->UserInfoReady());  // the query ended, if without an answer

  const auto reports = WaitForRecords(Reports(), 1);
  ASSERT_EQ(reports.size(), 1u);
  const std::string& json = reports[0].Part("json_data")->data;
  // Without an answer there is no api_version or update_time; only the user_info the setup builds
  // sits before app and install.
  EXPECT_EQ(MembersOf(json), (std::vector<std::string>{"user_info", "app", "install"}));
  JsonDoc doc = Parsed(json);
  EXPECT_EQ(doc.Member("user_info").MemberNames(),
            (std::vector<std::string>{"machine_id", "mail", "token_id"}));
  EXPECT_EQ(StringOf(doc.Member("user_info"), "machine_id"), GetMachineId());
  EXPECT_EQ(StringOf(doc.Member("user_info"), "mail"), "user@example.com");
  // The token is empty because no answer supplied one.
  EXPECT_EQ(StringOf(doc.Member("user_info"), "token_id"), "");
}

TEST_F(StatsReportTest, AnAnswerThatHasAppOrInstallKeepsItsOwn) {
  // This answer already carries app and install but no user_info.
  scratch_.WriteFile("user.json", R"({"cscode":0,"data":{"api_version":3,"app":{"id":"theirs"},)"
                                  R"("install":1,"update_time":"2024-Jan-05"}})");
  StartServices();
  auto record = MakeRecord();
  ASSERT_TRUE(record->SendStartReport());
  const auto reports = WaitForRecords(Reports(), 1);
  ASSERT_EQ(reports.size(), 1u);
  JsonDoc doc = Parsed(reports[0].Part("json_data")->data);
  // The answer's own members keep their order and values; only user_info is appended, at the end.
  EXPECT_EQ(doc.MemberNames(), (std::vector<std::string>{"api_version", "app", "install",
                                                         "update_time", "user_info"}));
  EXPECT_EQ(doc.Member("app").Print(), R"({"id":"theirs"})");
  EXPECT_EQ(doc.Member("install").Print(), "1");
}

TEST_F(StatsReportTest, StartReportTriesTenTimesOnAnUnreachableHostEachWithItsOwnQuery) {
  StartServices();
  // Nothing listens on this port, so every attempt fails at the connection stage, yet each attempt
  // still runs its own query against server_.
  auto record =
      MakeRecord("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/api/common_json_post/");
  const RetryResult unreachable = StartWithRetry(*record, kQuickRetry);
  EXPECT_FALSE(unreachable.delivered);
  EXPECT_EQ(unreachable.attempts, 10);
  EXPECT_EQ(WaitForRecords(Queries(), 10).size(), 10u);
  // No attempt reached a report endpoint, so the fixture's server stored no report.
  EXPECT_TRUE(ReadRecords(Reports()).empty());

  // A service that takes the second attempt ends the loop there.
  auto server = std::make_unique<MirrorProcess>(std::vector<std::string>{
      "--stats-dir", scratch_.Path() + "/second", "--stats-fail-first", "1"});
  ASSERT_TRUE(server->IsRunning()) << server->Error();
  auto second = MakeRecord(server->Url("/api/common_json_post/"));
  const RetryResult secondResult = StartWithRetry(*second, kQuickRetry);
  EXPECT_TRUE(secondResult.delivered);
  // The first report is refused and the second is accepted, so the loop stops at 2 of its 10
  // allowed attempts.
  EXPECT_EQ(secondResult.attempts, 2);
}

TEST_F(StatsReportTest, EndReportTriesTenTimesAndReusesTheStartAnswer) {
  // The 500 status alone would still count as delivered (see
  // DeliveredOnlyWhenResultResIsTheLiteralTrue); the answer "{}" lacks result.res, so no attempt
  // is delivered.
  StartServices({"--stats-status", "500", "--stats-answer", "{}"});
  auto record = MakeRecord();
  // A single attempt, so the start report's user-information query is made exactly once.
  const RetryResult start = StartWithRetry(*record, {1, 0ms});
  EXPECT_FALSE(start.delivered);
  EXPECT_EQ(start.attempts, 1);
  const RetryResult end = SendWithRetry(
      kQuickRetry, [&record] { return record->SendEndReport(FinishOptions()); },
      [](std::chrono::milliseconds) {});
  EXPECT_FALSE(end.delivered);
  EXPECT_EQ(end.attempts, 10);
  // 1 start attempt plus 10 end attempts = 11 stored reports.
  EXPECT_EQ(WaitForRecords(Reports(), 11).size(), 11u);
  EXPECT_EQ(ReadRecords(Queries()).size(), 1u);  // the end report asked no more
}

TEST_F(StatsReportTest, CancelledRunReportsTimeSinceSystemStart) {
  StartServices();
  auto record = MakeRecord();
  // The record was never started, so the download time runs from clock zero: 86461 s = 24 h 1 min
  // 1 s, which is why the text below reads "24:01:01" and hours do not wrap at 24.
  g_now = 86461;
  ASSERT_TRUE(record->SendEndReport(FinishOptions()));
  EXPECT_EQ(ReadRecords(Queries()).size(), 1u);  // no start report: the end report asks

  const auto reports = WaitForRecords(Reports(), 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].PartNames(), (std::vector<std::string>{"index", "json_data"}));
  JsonDoc doc = Parsed(reports[0].Part("json_data")->data);
  const JsonView install = doc.Member("install");
  int64_t seconds = -1;
  EXPECT_EQ(StringOf(install, "install_status"), "cancel");
  EXPECT_TRUE(install.GetInt64("download_second", seconds));
  EXPECT_EQ(seconds, 86461);
  EXPECT_EQ(StringOf(install, "download_time_string"), "24:01:01");
  EXPECT_TRUE(install.GetInt64("install_second", seconds));
  EXPECT_EQ(seconds, 0);
  // With default FinishOptions the member is absent; the recorded success example sets
  // shellExecuteResult.
  EXPECT_FALSE(install.Has("shellexe_return"));
}

TEST_F(StatsReportTest, SuccessUploadsNothingAndFailuresUploadTheLogZip) {
  std::wstring temp;
  ASSERT_TRUE(GetTempFolderPath(temp));
  // Writes the devcon.log that failure uploads are expected to zip from the temp folder next to
  // the install log.
  ASSERT_TRUE(WriteWholeFile(temp + L"devcon.log", "devcon output\n"));
  StartServices();
  struct Case {
    const char* status;
    bool upload;
  };
  // Each status, and whether its end report must carry the log zip.
  const Case cases[] = {{"success", false}, {"downLoad_fail", true}, {"install_fail", true}};
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    auto record = MakeRecord();
    record->MarkStarted();
    record->OnDownloadStart();
    const std::string status = c.status;
    if (status == "downLoad_fail") {
      // A failed download ends the run before any install step.
      record->OnDownloadEnd(FailedDownload());
    } else {
      DownloadOutcome good;
      good.downloadOk = true;
      record->OnDownloadEnd(good);
      record->OnInstallStart();
      // Success gets code 0 and "NoError"; install_fail gets 3 and "ExtractFailed".
      record->OnInstallEnd(status == "success", status == "success" ? 0 : 3,
                           status == "success" ? "NoError" : "ExtractFailed", false);
    }
    ASSERT_TRUE(record->SendEndReport(FinishOptions()));
    // Every case reports into the same folder, so the expected count grows by one per case and the
    // newest report is last.
    const auto reports = WaitForRecords(Reports(), ++count);
    ASSERT_EQ(reports.size(), count);
    const StoredRequest& report = reports.back();
    EXPECT_EQ(StringOf(Parsed(report.Part("json_data")->data).Member("install"), "install_status"),
              status);
    EXPECT_FALSE(FileExists(AnsiToWide(record->LogZipPath())));  // removed after sending
    if (!c.upload) {
      EXPECT_EQ(report.PartNames(), (std::vector<std::string>{"index", "json_data"}));
      continue;
    }
    ASSERT_EQ(report.PartNames(),
              (std::vector<std::string>{"index", "json_data", "upload_type", "upload_file"}));
    // The upload type repeats the install status.
    EXPECT_EQ(report.Part("upload_type")->data, status);
    EXPECT_EQ(report.Part("upload_file")->fileName, "install.zip");
    // The zip holds exactly the two logs, byte for byte.
    EXPECT_EQ(ZipEntries(report.Part("upload_file")->data, scratch_.Path()),
              (std::map<std::string, std::string>{{"install.log", kLogText},
                                                  {"devcon.log", "devcon output\n"}}));
  }
}

TEST_F(StatsReportTest, CookieTokenTestSwitchUploadsEveryEndReportAndKeepsTheZip) {
  // With this switch, even a successful run uploads its zip and keeps it on disk afterwards.
  ASSERT_TRUE(WriteWholeFile(GetDebugConfigPath(), "[root]\r\ntest_token_from_cookies=1\r\n"));
  StartServices();
  auto record = MakeRecord();
  record->MarkStarted();
  record->OnDownloadStart();
  DownloadOutcome good;
  good.downloadOk = true;
  record->OnDownloadEnd(good);
  record->OnInstallStart();
  // The last argument is true here, unlike in the previous test.
  record->OnInstallEnd(true, 0, "NoError", true);
  ASSERT_TRUE(record->SendEndReport(FinishOptions()));
  const auto reports = WaitForRecords(Reports(), 1);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_NE(reports[0].Part("upload_type"), nullptr);
  EXPECT_EQ(reports[0].Part("upload_type")->data, "success");
  EXPECT_TRUE(FileExists(AnsiToWide(record->LogZipPath())));
  // Removes the switch so later reports behave normally.
  DeleteFileAt(GetDebugConfigPath());

  // A failed cookie-token step uploads too, without keeping the zip.
  auto other = MakeRecord();
  // A cookie-token step that ended with error 5, on a record that was never started, so its status
  // and upload type read "cancel".
  other->MarkCookieTokenUsed();
  other->SetCookieTokenError(5);
  ASSERT_TRUE(other->SendEndReport(FinishOptions()));
  const auto later = WaitForRecords(Reports(), 2);
  ASSERT_EQ(later.size(), 2u);
  ASSERT_NE(later[1].Part("upload_type"), nullptr);
  EXPECT_EQ(later[1].Part("upload_type")->data, "cancel");
  EXPECT_FALSE(FileExists(AnsiToWide(other->LogZipPath())));
}

TEST_F(StatsReportTest, DeliveredOnlyWhenResultResIsTheLiteralTrue) {
  struct Case {
    std::vector<std::string> args;
    bool delivered;
  };
  // Each case gives the service's options and whether SendReport must return true. With no options
  // the service answers in a way that counts as delivered.
  const Case cases[] = {
      {{}, true},
      {{"--stats-answer", R"({"other":0,"result":{"msg":"ok","res":true}})"}, true},
      // The rule looks at the answer, not at the status.
      {{"--stats-status", "500"}, true},
      {{"--stats-answer", R"({"result":{"res":1}})"}, false},
      {{"--stats-answer", R"({"result":{"res":"true"}})"}, false},
      {{"--stats-answer", R"({"result":{"res":false}})"}, false},
      {{"--stats-answer", R"({"res":true})"}, false},
      {{"--stats-answer", R"({"result":true})"}, false},
      {{"--stats-answer", R"([{"result":{"res":true}}])"}, false},
      {{"--stats-answer", R"({"result":{"res":true}} trailing)"}, false},
      {{"--stats-answer", "OK"}, false},
  };
  // The same identity sends every report in this test.
  StatsIdentity identity("d", "p", "a", false);
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "default" : c.args.back());
    std::vector<std::string> args = {"--stats-dir",
                                     scratch_.Path() + "/r" + std::to_string(index++)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The server lives only for one iteration and stops before the next case starts.
    MirrorProcess server(args);
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    EXPECT_EQ(identity.SendReport(server.Url("/api/common_json_post/"), "common_soft_install", "{}",
                                  "", ""),
              c.delivered);
  }
  // Without an upload name the upload parts are left out; with one, the
  // bytes go as "upload_file" under that name.
  MirrorProcess server({"--stats-dir", scratch_.Path() + "/upload"});
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  EXPECT_TRUE(identity.SendReport(server.Url("/api/common_json_post/"), "common_soft_install", "{}",
                                  "install_fail", "", "ignored"));
  EXPECT_TRUE(identity.SendReport(server.Url("/api/common_json_post/"), "common_soft_install", "{}",
                                  "install_fail", "install.zip", std::string("z\0ip", 4)));
  const auto stored = WaitForRecords(scratch_.Path() + "/upload", 2);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].PartNames(), (std::vector<std::string>{"index", "json_data"}));
  ASSERT_EQ(stored[1].PartNames(),
            (std::vector<std::string>{"index", "json_data", "upload_type", "upload_file"}));
  EXPECT_EQ(stored[1].Part("upload_file")->fileName, "install.zip");
  EXPECT_EQ(stored[1].Part("upload_file")->data, std::string("z\0ip", 4));
}

// The service's answer is taken up to 8 MiB, as the user-information
// client takes its own; a longer one ends the transfer and the report counts
// as not delivered, however the answer would have read.
TEST(StatsReportAnswerTest, AnswerIsTakenUpToEightMiB) {
  const std::string delivered = R"({"result":{"res":true}})";
  // An answer of exactly kMaxServiceAnswerBytes is still read in full; one more byte is refused.
  const struct {
    size_t size;
    bool delivered;
  } cases[] = {{delivered.size(), true},
               {kMaxServiceAnswerBytes, true},
               {kMaxServiceAnswerBytes + 1, false}};
  StatsIdentity identity("d", "p", "a", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Blanks after the object still parse as the same answer.
    webclient_test::ScriptedServer server({webclient_test::Reply::kAnswer},
                                          delivered + std::string(c.size - delivered.size(), ' '),
                                          "/api/common_json_post/");
    EXPECT_EQ(identity.SendReport(server.Url(), "common_soft_install", "{}", "", ""), c.delivered);
    // Exactly one connection per report, so SendReport does not retry a refused answer.
    EXPECT_EQ(server.Connections(), 1);
  }
}

TEST_F(StatsReportTest, AHangingServiceFailsTheAttemptAtTheTimeOut) {
  // A short timeout for reports, restored to the default in TearDown.
  SetReportTimeoutForTesting(1);
  MirrorProcess server({"--stats-dir", Reports(), "--stats-hang"});
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  StatsIdentity identity("d", "p", "a", false);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(identity.SendReport(server.Url("/api/common_json_post/"), "common_soft_install",
                                   "{}", "", ""));
  // Generous bound: the attempt must end long before 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // The request was stored, so the report reached the server and only the answer never came.
  EXPECT_EQ(ReadRecords(Reports()).size(), 1u);
}

TEST_F(StatsReportTest, ReportsOverHttpsVerifyTheServicesCertificate) {
  const std::string cert = scratch_.Path() + "/cert.pem";
  const std::string key = scratch_.Path() + "/key.pem";
  const auto made = mirror_test::RunProgram(
      "/usr/bin/openssl",
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout",
       key, "-out", cert},
      30s);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  MirrorProcess server({"--stats-dir", Reports(), "--tls-cert", cert, "--tls-key", key});
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  ASSERT_EQ(server.BaseUrl().rfind("https://", 0), 0u);
  StatsIdentity identity("d", "p", "a", false);
  const std::string url = server.Url("/api/common_json_post/");

  // A certificate no trusted CA signed is refused before anything is sent.
  EXPECT_FALSE(identity.SendReport(url, "common_soft_install", "{}", "", ""));
  // Trusting the server's own certificate file as CA makes the same request succeed.
  SetTlsCaFileForTesting(cert);
  EXPECT_TRUE(identity.SendReport(url, "common_soft_install", "{}", "", ""));
  // Reset right away so that later sends use the default CA set again.
  SetTlsCaFileForTesting("");
  // One record: the refused handshake stored nothing.
  EXPECT_EQ(WaitForRecords(Reports(), 1).size(), 1u);
}

// The recorded examples: json_data of each report with the values that
// differ from run to run (local time, this machine's identifier) masked, and
// the form's parts (name, file name, type) of the failed run's end report.
std::string Masked(const std::string& json) {
  // Masks the values that change between runs; for example "machine_id":"abc" becomes
  // "machine_id":"<machine_id>" through the $1 back-reference.
  static const std::regex kVolatile(R"re("(localtime|machine_id)":"[^"]*")re");
  return std::regex_replace(json, kVolatile, "\"$1\":\"<$1>\"");
}

// One tab-separated line per form part, with name, file name and type, in the order the parts
// arrived.
std::string PartsText(const StoredRequest& report) {
  std::string text;
  for (const StoredPart& part : report.parts) {
    text += part.name + "\t" + part.fileName + "\t" + part.type + "\n";
  }
  return text;
}

// Setting ORVANE_UPDATE_GOLDEN to exactly "1" overwrites the example and skips the comparison; any
// other value compares. ORVANE_SOURCE_ROOT is given at build time.
void CompareWithExample(const std::string& name, const std::string& text) {
  const std::filesystem::path folder =
      std::filesystem::path(ORVANE_SOURCE_ROOT) / "tests" / "data" / "stats";
  const std::filesystem::path path = folder / name;
  const char* update = std::getenv("ORVANE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(ReadWholeFile(path), text)
      << "differs from " << path << " (ORVANE_UPDATE_GOLDEN=1 rewrites it)";
}

TEST_F(StatsReportTest, ReportsMatchTheRecordedExamples) {
  // Fixes the language, so the languageCode that MakeRecord reads does not depend on the machine
  // running the test.
  SelectLanguage(nullptr, 0x0409);
  StartServices();
  MirrorRecord mirror;
  mirror.url = "https://dl1.example/orvane/pkg.exe";
  mirror.host = "dl1.example";
  mirror.enabled = true;
  mirror.pingTime = 18;
  mirror.pingOk = true;
  mirror.notFull = true;
  mirror.expectedSize = 52428800;
  mirror.reportedSize = 52428800;
  DownloadOutcome good;
  // One mirror, used, with one per-host figure and no fallbacks.
  BuildMirrorStats({mirror}, {mirror}, {{"dl1.example", 51200}}, {}, good);
  good.downloadOk = true;
  good.downloadErrorText = "ERR_OK";

  // A successful run.
  g_now = 1000;
  auto success = MakeRecord();
  ASSERT_TRUE(success->SendStartReport());
  success->MarkStarted();
  g_now = 1002;
  success->OnDownloadStart();
  success->OnProgress(100, 2097152, 1572864, false);
  g_now = 1050;
  success->OnDownloadEnd(good);
  g_now = 1051;
  success->OnInstallStart();
  g_now = 1063;
  success->OnInstallEnd(true, 0, "NoError", true);
  g_now = 1070;
  FinishOptions finish;
  finish.downloadDone = true;
  finish.runApp = false;
  finish.autoRunApp = true;
  finish.shellExecuteResult = 42;
  ASSERT_TRUE(success->SendEndReport(finish));

  // A run whose download failed.
  g_now = 2000;
  // A second uuid, so the two runs' reports can be told apart.
  auto failure = MakeRecord("", "9A0B1C2D3E4F40516273849506A7B8C9");
  ASSERT_TRUE(failure->SendStartReport());
  failure->MarkStarted();
  failure->OnDownloadStart();
  failure->OnProgress(37, 0, 524288, true);
  g_now = 2120;
  failure->OnDownloadEnd(FailedDownload());
  g_now = 2125;
  FinishOptions failedFinish;
  failedFinish.downloadDone = true;
  failedFinish.autoInstall = true;
  failedFinish.autoRunApp = false;
  ASSERT_TRUE(failure->SendEndReport(failedFinish));

  // Two reports per run, stored in sending order: success start, success end, failure start,
  // failure end.
  const auto reports = WaitForRecords(Reports(), 4);
  ASSERT_EQ(reports.size(), 4u);
  const char* names[] = {"success_start_report.json", "success_end_report.json",
                         "failure_start_report.json", "failure_end_report.json"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_NE(reports[i].Part("json_data"), nullptr);
    // The example files end with a newline.
    CompareWithExample(names[i], Masked(reports[i].Part("json_data")->data) + "\n");
  }
  // The failed run's end report carries the upload parts, so its form layout is recorded as well.
  CompareWithExample("failure_end_report.parts", PartsText(reports[3]));
}

}  // namespace
}  // namespace stats_test
