/*
 * Tests StatsRecord, which collects one setup run's identity, phase timestamps, download and
 * install outcomes and finish options. From these it builds the JSON objects and texts sent as
 * statistics. A fixed clock installed through SetClockForTesting makes every duration exact. Each
 * test moves g_now between the phase calls, and the builders read the clock when called, closing
 * any interval still open. EndMembers builds the expected member order of the end install object,
 * and the file ends with the per-attempt report timeout.
 */
#include "stats/stats_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "setup/download_stats.h"
#include "stats/machine_identity.h"
#include "stats/report_sender.h"
#include "system/format_text.h"
#include "system/windows_version.h"

namespace {

// The clock value counts seconds, as 95 being written "00:01:35" shows; tests set it before each
// step.
std::atomic<uint32_t> g_now{0};
uint32_t TestClock() { return g_now.load(); }

// A fully filled identity; tests copy it and change one field, such as an empty uuid or another
// logPath.
StatsRecordArgs Args() {
  StatsRecordArgs args;
  args.reportUrl = "https://stats.example/api/common_json_post/";
  args.uuid = "0123456789ABCDEF0123456789ABCDEF";
  args.appKey = "orvane_downloader";
  args.option = "opt";
  args.source = "src";
  args.version = "1141";
  args.logPath = "/tmp/Documents/Orvane/install.log";
  args.domain = "orvane.example";
  args.productId = "1234";
  args.productName = "Orvane Downloader";
  args.mail = "user@example.com";
  args.languageCode = "ru";
  args.x64Edition = true;
  args.x64System = true;
  args.silent = false;
  return args;
}

// A missing or non-string member fails the case and returns an empty string, so the caller's
// comparison fails as well.
std::string StringOf(const JsonView& object, const char* name) {
  std::string value;
  EXPECT_TRUE(object.GetString(name, value)) << name << " is no string";
  return value;
}

// Likewise, a missing or non-integer member gives 0 after failing the case.
int64_t IntOf(const JsonView& object, const char* name) {
  int64_t value = 0;
  EXPECT_TRUE(object.GetInt64(name, value)) << name << " is no integer";
  return value;
}

// Members that every end install object carries, in order, with the places
// where the optional ones go.
std::vector<std::string> EndMembers(bool shellExe, bool cookieError, bool downloadFail, bool detail,
                                    bool all, bool used) {
  // The members every end object has. Optional ones are inserted at their fixed places below, so
  // the vector equals MemberNames only when the order is right.
  std::vector<std::string> names = {"data_version",
                                    "uuid",
                                    "option",
                                    "source",
                                    "system_language",
                                    "system_type",
                                    "install_status",
                                    "localtime",
                                    "amazon_download",
                                    "show_thankyou",
                                    "download_last_error",
                                    "install_last_error",
                                    "download_second",
                                    "download_time_string",
                                    "install_second",
                                    "install_time_string",
                                    "app_run_second",
                                    "app_runtime_string",
                                    "progress_rate",
                                    "speed_string",
                                    "average_speed_string",
                                    "speed",
                                    "average_speed",
                                    "auto_install",
                                    "run_app",
                                    "auto_run_app"};
  // shellexe_return sits just before silent, and only when the finish options give a result other
  // than -1.
  if (shellExe) names.push_back("shellexe_return");
  names.push_back("silent");
  names.push_back("use_cookies_token");
  if (cookieError) names.push_back("use_cookies_token_error");
  for (const char* name :
       {"change_install_path", "add_plan", "create_desktop", "download_amazom_size_kb", "version",
        "repair_use_amazom", "fail_use_amazom", "timeout_use_amazom", "success_use_amazom",
        "repair_link"}) {
    names.push_back(name);
  }
  // Download errors, the failure detail and the two mirror lists come last, in this order.
  if (downloadFail) {
    names.push_back("curl_error");
    names.push_back("last_fail_link");
  }
  if (detail) names.push_back("detail_failure_reason");
  if (all) {
    names.push_back("all_url_info");
    names.push_back("all_url_info_str");
  }
  if (used) {
    names.push_back("used_url_info");
    names.push_back("used_url_info_str");
  }
  return names;
}

// One member of the end install object as the record builds it now.
int64_t EndInt(StatsRecord& record, const char* name) {
  // A new object is built on each call, so the value reflects the clock at that moment.
  return IntOf(record.BuildEndInstallObject(FinishOptions()), name);
}

DownloadOutcome FailedDownload() {
  DownloadOutcome outcome;
  MirrorRecord mirror;
  mirror.url = "https://a.example/pkg.exe";
  mirror.host = "a.example";
  mirror.enabled = true;
  mirror.expectedSize = 4096;
  mirror.reportedSize = 4096;
  // The single mirror appears in both lists given to BuildMirrorStats and is mapped to
  // kFallbackForStall. That mapping later shows up as the reason "timeOut," and as
  // timeout_use_amazom "true".
  BuildMirrorStats({mirror}, {mirror}, {{"a.example", 3}}, {{"a.example", kFallbackForStall}},
                   outcome);
  outcome.downloadOk = false;
  outcome.downloadErrorCode = 12;
  outcome.downloadErrorText = "ERR_VERIFY";
  outcome.curlError = 28;
  outcome.lastFailLink = "https://a.example/pkg.exe";
  outcome.repairLink = "https://cdn.example/pkg.exe";
  // Only the whole part is reported: 1536.9 becomes 1536 KB.
  outcome.fallbackKB = 1536.9;
  return outcome;
}

DownloadOutcome GoodDownload() {
  DownloadOutcome outcome;
  outcome.downloadOk = true;
  outcome.downloadErrorText = "NoError";
  return outcome;
}

class StatsRecordTest : public testing::Test {
 protected:
  // Each case starts at 5000. Records built elsewhere in a test get this clock only if they call
  // SetClockForTesting themselves, as the status loop does.
  StatsRecordTest() : record_(Args()) {
    g_now = 5000;
    record_.SetClockForTesting(&TestClock);
  }

  StatsRecord record_;
};

TEST_F(StatsRecordTest, ConstructionKeepsTheIdentityAndStartsBlank) {
  JsonDoc install = record_.BuildEndInstallObject(FinishOptions());
  EXPECT_EQ(StringOf(install, "uuid"), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(StringOf(install, "system_language"), "English");  // the stand-in machine's default
  EXPECT_EQ(StringOf(install, "install_status"), "cancel");    // not started
  EXPECT_EQ(IntOf(install, "download_amazom_size_kb"), 0);
  EXPECT_EQ(IntOf(install, "app_run_second"), 0);
  EXPECT_EQ(IntOf(install, "progress_rate"), 0);
  EXPECT_EQ(IntOf(install, "speed"), 0);
  EXPECT_FALSE(install.Has("all_url_info"));
  EXPECT_FALSE(record_.UserInfoReady());
  // No user-information answer yet: the document starts with the setup's
  // own user_info.
  JsonDoc report;
  // No user-information answer has been stored, so the report starts with the user_info the record
  // builds itself.
  ASSERT_TRUE(report.Parse(record_.BuildEndReportText(FinishOptions())));
  EXPECT_EQ(report.MemberNames(), (std::vector<std::string>{"user_info", "app", "install"}));

  StatsRecordArgs fresh = Args();
  // An empty uuid makes each record generate its own 32-character identifier, different from one
  // record to the next.
  fresh.uuid.clear();
  StatsRecord first(fresh), second(fresh);
  const std::string firstUuid = StringOf(first.BuildStartInstallObject(), "uuid");
  EXPECT_EQ(firstUuid.size(), 32u);
  EXPECT_NE(firstUuid, StringOf(second.BuildStartInstallObject(), "uuid"));
}

TEST_F(StatsRecordTest, InstallStatusFollowsTheRunAndClosesOpenIntervals) {
  EXPECT_EQ(record_.GetInstallStatus(), "cancel");
  // Before MarkStarted the status is cancel, and with neither end stamped the duration is 0.
  EXPECT_EQ(EndInt(record_, "download_second"), 0);  // neither end stamped

  record_.MarkStarted();
  g_now = 5010;
  record_.OnDownloadStart();
  g_now = 5070;
  EXPECT_EQ(record_.GetInstallStatus(), "donwload_cancel");
  // The download started at 5010 and is still open, so it is measured up to the current 5070: 60
  // seconds.
  EXPECT_EQ(EndInt(record_, "download_second"), 60);  // closed at 5070

  g_now = 5100;
  record_.OnDownloadEnd(GoodDownload());
  g_now = 5120;
  EXPECT_EQ(record_.GetInstallStatus(), "install_fail");  // downloaded, never installed
  // Ended at 5100, so 5100 − 5010 = 90 however far the clock moves afterwards.
  EXPECT_EQ(EndInt(record_, "download_second"), 90);      // ended at 5100

  // The install starts at 5120, so at 5150 the open interval is 30. After the end at 5160 it stays
  // at 40.
  record_.OnInstallStart();
  g_now = 5150;
  EXPECT_EQ(record_.GetInstallStatus(), "install_cancel");
  EXPECT_EQ(EndInt(record_, "install_second"), 30);  // closed at 5150

  g_now = 5160;
  record_.OnInstallEnd(true, 0, "NoError", true);
  g_now = 5200;
  EXPECT_EQ(record_.GetInstallStatus(), "success");
  EXPECT_EQ(EndInt(record_, "install_second"), 40);  // ended at 5160

  StatsRecord failed(Args());
  failed.MarkStarted();
  failed.OnDownloadStart();
  // A download outcome with downloadOk false sets the status to downLoad_fail once OnDownloadEnd
  // returns.
  failed.OnDownloadEnd(FailedDownload());
  EXPECT_EQ(failed.GetInstallStatus(), "downLoad_fail");
}

struct EndCase {
  const char* status;
  std::function<void(StatsRecord&)> run;  // the flow up to the end report
  bool downloadFail, detail, mirrors;
  const char* detailText;
};

TEST_F(StatsRecordTest, EndInstallObjectHasItsMembersInOrderForEveryStatus) {
  const EndCase cases[] = {
      {"cancel", [](StatsRecord&) {}, false, false, false, ""},
      {"donwload_cancel",
       [](StatsRecord& r) {
         r.MarkStarted();
         r.OnDownloadStart();
       },
       false, false, false, ""},
      {"downLoad_fail",
       [](StatsRecord& r) {
         r.MarkStarted();
         r.OnDownloadStart();
         r.OnDownloadEnd(FailedDownload());
       },
       true, true, true, "12 - ERR_VERIFY"},
      {"install_fail",
       [](StatsRecord& r) {
         r.MarkStarted();
         r.OnDownloadStart();
         r.OnDownloadEnd(GoodDownload());
         r.OnInstallStart();
         r.OnInstallEnd(false, 5, "ExtractFailed", false);
       },
       false, true, false, "5 - ExtractFailed"},
      {"install_cancel",
       [](StatsRecord& r) {
         r.MarkStarted();
         r.OnDownloadStart();
         r.OnDownloadEnd(GoodDownload());
         r.OnInstallStart();
       },
       false, false, false, ""},
      {"success",
       [](StatsRecord& r) {
         r.MarkStarted();
         r.OnDownloadStart();
         r.OnDownloadEnd(GoodDownload());
         r.OnInstallStart();
         r.OnInstallEnd(true, 0, "NoError", true);
       },
       false, false, false, ""},
  };
  // Each case builds a fresh record, so no state carries over from one status to the next.
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.status);
    StatsRecord record(Args());
    record.SetClockForTesting(&TestClock);
    c.run(record);
    const FinishOptions defaults;  // shellexe_return -1: absent
    JsonDoc install = record.BuildEndInstallObject(defaults);
    // Only a failed download brings curl_error, last_fail_link and both mirror lists.
    // detail_failure_reason appears for both failures, written as the code, " - ", then the text.
    EXPECT_EQ(install.MemberNames(),
              EndMembers(false, false, c.downloadFail, c.detail, c.mirrors, c.mirrors));
    EXPECT_EQ(StringOf(install, "install_status"), c.status);
    if (c.detail) {
      EXPECT_EQ(StringOf(install, "detail_failure_reason"), c.detailText);
    }
  }
}

TEST_F(StatsRecordTest, FailedDownloadReportsItsErrorsMirrorsAndFallbackUse) {
  record_.MarkStarted();
  g_now = 6000;
  record_.OnDownloadStart();
  // Progress stores the rate 42 and both speeds; the end object formats the speeds with
  // FormatSizeText.
  record_.OnProgress(42, 1572864, 1048576, true);
  g_now = 6095;
  record_.OnDownloadEnd(FailedDownload());
  JsonDoc install = record_.BuildEndInstallObject(FinishOptions());

  EXPECT_EQ(IntOf(install, "curl_error"), 28);
  EXPECT_EQ(StringOf(install, "last_fail_link"), "https://a.example/pkg.exe");
  EXPECT_EQ(StringOf(install, "repair_link"), "https://cdn.example/pkg.exe");
  EXPECT_EQ(StringOf(install, "download_last_error"), "ERR_VERIFY");
  // The download ran from 6000 to 6095, which is 95 seconds, written as 00:01:35.
  EXPECT_EQ(IntOf(install, "download_second"), 95);
  EXPECT_EQ(StringOf(install, "download_time_string"), "00:01:35");
  EXPECT_EQ(IntOf(install, "install_second"), 0);
  EXPECT_EQ(IntOf(install, "progress_rate"), 42);
  EXPECT_EQ(IntOf(install, "speed"), 1572864);
  EXPECT_EQ(StringOf(install, "speed_string"), FormatSizeText(1572864));
  EXPECT_EQ(StringOf(install, "average_speed_string"), FormatSizeText(1048576));
  EXPECT_EQ(StringOf(install, "amazon_download"), "true");
  EXPECT_EQ(IntOf(install, "download_amazom_size_kb"), 1536);  // truncated
  EXPECT_EQ(StringOf(install, "timeout_use_amazom"), "true");
  EXPECT_EQ(StringOf(install, "fail_use_amazom"), "false");
  JsonView all, used;
  ASSERT_TRUE(install.GetArray("all_url_info", all));
  ASSERT_TRUE(install.GetArray("used_url_info", used));
  // The all list uses the seven-member form without download and switch members, while the used
  // list carries them.
  EXPECT_EQ(all.At(0).MemberNames().size(), 7u);
  EXPECT_EQ(StringOf(used.At(0), "switch_amazon_reason"), "timeOut,");
  // The used mirror's text shows the single stall fallback as the reason "timeOut,".
  EXPECT_EQ(StringOf(install, "used_url_info_str"),
            "(domain-a.example,invalid-1,ping_time-0,ping-0,is_full-1,download_size-0"
            "switch_amazon-1,switch_amazon_reason-timeOut,)");
}

TEST_F(StatsRecordTest, FinishOptionsAndCookieTokenDecideTheirMembers) {
  record_.MarkStarted();
  record_.OnDownloadStart();
  record_.OnDownloadEnd(GoodDownload());
  g_now = 5400;
  record_.OnInstallStart();
  g_now = 5412;
  record_.OnInstallEnd(true, 0, "NoError", true);
  // Using the cookie token and setting its error adds use_cookies_token_error right after
  // use_cookies_token.
  record_.MarkCookieTokenUsed();
  record_.SetCookieTokenError(-3);
  FinishOptions options;
  options.autoInstall = true;
  options.runApp = false;
  options.changeInstallPath = true;
  options.addPlan = false;
  options.createDesktop = true;
  options.autoRunApp = true;
  options.shellExecuteResult = 42;

  JsonDoc install = record_.BuildEndInstallObject(options);
  EXPECT_EQ(install.MemberNames(), EndMembers(true, true, false, false, false, false));
  EXPECT_EQ(IntOf(install, "shellexe_return"), 42);
  EXPECT_EQ(IntOf(install, "use_cookies_token_error"), -3);
  EXPECT_EQ(StringOf(install, "use_cookies_token"), "true");
  EXPECT_EQ(StringOf(install, "auto_install"), "true");
  EXPECT_EQ(StringOf(install, "run_app"), "false");
  EXPECT_EQ(StringOf(install, "change_install_path"), "true");
  EXPECT_EQ(StringOf(install, "add_plan"), "false");
  EXPECT_EQ(StringOf(install, "show_thankyou"), "true");
  EXPECT_EQ(StringOf(install, "install_last_error"), "NoError");
  // The install ran from 5400 to 5412: 12 seconds.
  EXPECT_EQ(IntOf(install, "install_second"), 12);
  // Only the reports stamp the run (their own tests check it).
  EXPECT_EQ(IntOf(install, "app_run_second"), 0);
  EXPECT_EQ(StringOf(install, "app_runtime_string"), "00:00:00");
  EXPECT_EQ(IntOf(install, "data_version"), 3001);
  // system_type, silent and version come from Args().
  EXPECT_EQ(StringOf(install, "system_type"), "x64");
  EXPECT_EQ(StringOf(install, "silent"), "false");
  EXPECT_EQ(StringOf(install, "version"), "1141");
  // Zero is a result like any other: only -1 leaves the member out.
  options.shellExecuteResult = 0;
  EXPECT_EQ(IntOf(record_.BuildEndInstallObject(options), "shellexe_return"), 0);
}

TEST_F(StatsRecordTest, StartInstallAppAndUserInfoObjectsHaveTheirMembersInOrder) {
  JsonDoc install = record_.BuildStartInstallObject();
  EXPECT_EQ(install.MemberNames(),
            (std::vector<std::string>{"data_version", "uuid", "option", "source", "system_type",
                                      "localtime", "install_status", "silent"}));
  EXPECT_EQ(StringOf(install, "install_status"), "start");
  EXPECT_EQ(StringOf(install, "option"), "opt");
  // Only the length of localtime, 19 characters, is checked, because its value depends on the real
  // time.
  EXPECT_EQ(StringOf(install, "localtime").size(), std::string("2022-01-09_14:05:33").size());

  record_.SetAppFrom("official");
  // type reads x86 even though Args() sets x64Edition. client_id is the fifth argument, while
  // language comes from Args().
  JsonDoc app = record_.BuildAppObject("key", "99", "Name", "pid", false);
  EXPECT_EQ(app.MemberNames(),
            (std::vector<std::string>{"language", "system_version", "id", "type", "version",
                                      "client_id", "app_name", "app_from"}));
  EXPECT_EQ(StringOf(app, "language"), "ru");
  EXPECT_EQ(StringOf(app, "system_version"), GetWindowsVersionName());
  EXPECT_EQ(StringOf(app, "type"), "x86");
  EXPECT_EQ(StringOf(app, "client_id"), "pid");
  EXPECT_EQ(StringOf(app, "app_from"), "official");

  // An empty token is written as an empty string rather than left out.
  JsonDoc userInfo = record_.BuildUserInfoObject("m@example.com", "");
  EXPECT_EQ(userInfo.MemberNames(), (std::vector<std::string>{"machine_id", "mail", "token_id"}));
  EXPECT_EQ(StringOf(userInfo, "machine_id"), GetMachineId());
  EXPECT_EQ(StringOf(userInfo, "token_id"), "");
}

// Only the file name's last ".log" becomes ".zip": a folder on the way that
// ends in ".log" keeps its name, so the archive lies beside the log.
TEST_F(StatsRecordTest, LogZipLiesBesideTheLogAndIsNeverTheLogItself) {
  // The default log path ends in install.log, so the archive is install.zip in the same folder.
  EXPECT_EQ(record_.LogZipPath(), "/tmp/Documents/Orvane/install.zip");
  const struct {
    const char* log;
    const char* zip;
  } cases[] = {
      {"C:\\a.log\\install.log", "C:\\a.log\\install.zip"},
      {"C:\\logs\\install.log.log", "C:\\logs\\install.log.zip"},
      {"C:\\logs/x.log/install", "C:\\logs/x.log/install.zip"},
      {"C:\\logs\\install.txt", "C:\\logs\\install.txt.zip"},
  };
  // Both kinds of separator count as the start of the file name. A name without a final ".log"
  // gets ".zip" appended, so the archive path never equals the log path.
  for (const auto& c : cases) {
    StatsRecordArgs args = Args();
    args.logPath = c.log;
    EXPECT_EQ(StatsRecord(args).LogZipPath(), c.zip) << c.log;
  }
}

}  // namespace

// A hanging statistics service costs each report attempt at most 30 seconds
// (connection and whole transfer), so ten attempts end within minutes.
TEST(ReportTimeout, EachAttemptIsBoundedToThirtySeconds) {
  // Zero restores the 30-second default and a positive value overrides it. The last call restores
  // the default for the tests that follow.
  SetReportTimeoutForTesting(0);
  EXPECT_EQ(ReportTimeoutSeconds(), 30);
  SetReportTimeoutForTesting(2);
  EXPECT_EQ(ReportTimeoutSeconds(), 2);
  SetReportTimeoutForTesting(0);
}
