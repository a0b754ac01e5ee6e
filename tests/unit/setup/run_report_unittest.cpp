/*
 * Tests RunReport, which builds the start and end report documents from a StatsRecord and sends
 * them through the setup services. ReportServices keeps the text of every send attempt. It refuses
 * the first `refusals` attempts of each kind and records pauses and cookie-token folders instead
 * of acting. Each test drives the report through its event calls or its RunFacts, then parses the
 * captured JSON and checks members of the `install` and `app` objects. Progress comes from a probe
 * run by the sampler, and a GatedSampleTimer bounds how many periods it gets.
 */
#include "setup/run_report.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "setup/setup_services.h"
#include "stats/json_doc.h"
#include "unit/setup/gated_sample_timer.h"

namespace {

// The real services with the report service, the cookie-token step and the
// pauses replaced: each report attempt keeps the document the record would
// post.
class ReportServices : public SystemSetupServices {
 public:
  // The text is appended before the decision, so the vector's size is this attempt's number.
  // Attempts up to `refusals` return false: with refusals = 4, the fifth call is the first to
  // succeed.
  bool SendStartReport(StatsRecord& record) override {
    startTexts.push_back(record.BuildStartReportText());
    return static_cast<int>(startTexts.size()) > refusals;
  }
  // Same rule as the start report, but counted on endTexts, so the end report meets its own run of
  // refusals.
  bool SendEndReport(StatsRecord& record, const FinishOptions& options) override {
    endTexts.push_back(record.BuildEndReportText(options));
    return static_cast<int>(endTexts.size()) > refusals;
  }
  // Only the folder is recorded, so a test can check that the report passes it through unchanged.
  void LookUpCookieToken(StatsRecord&, const std::wstring& folder) override {
    tokenFolders.push_back(folder);
  }
  // No real wait happens here: the pauses of the retry loop are recorded in order for comparison.
  void Sleep(unsigned milliseconds) override { pauses.push_back(milliseconds); }

  // Number of leading attempts of each kind to refuse; 0 accepts the first.
  int refusals = 0;
  std::vector<std::string> startTexts, endTexts;
  std::vector<std::wstring> tokenFolders;
  std::vector<unsigned> pauses;
};

// The same identity for every report; the version "1141" comes back as the app's version member.
StatsRecordArgs Args() {
  StatsRecordArgs args;
  args.reportUrl = "https://stats.example/api/common_json_post/";
  args.uuid = "0123456789ABCDEF0123456789ABCDEF";
  args.appKey = "orvane_downloader";
  args.version = "1141";
  args.productName = "Orvane Downloader";
  return args;
}

// The install view is printed and parsed into a separate document, and that document is returned
// instead of the view taken from the local `doc`. A failed parse or a missing member is recorded
// as a test failure, not thrown.
JsonDoc InstallOf(const std::string& report) {
  JsonDoc doc;
  EXPECT_TRUE(doc.Parse(report)) << report;
  JsonView install;
  EXPECT_TRUE(doc.GetObject("install", install));
  JsonDoc copy;
  EXPECT_TRUE(copy.Parse(install.Print()));
  return copy;
}

// Returns -1 when the member is missing or is not an integer, and records a failure that names the
// member.
int64_t IntOf(const JsonView& object, const char* name) {
  int64_t value = -1;
  EXPECT_TRUE(object.GetInt64(name, value)) << name;
  return value;
}

std::string StringOf(const JsonView& object, const char* name) {
  std::string value;
  EXPECT_TRUE(object.GetString(name, value)) << name;
  return value;
}

// Four gated periods give four probe calls. The fourth sample (percent 40, speed 4000, average
// 2000, fallback on) is the one the end report must carry.
TEST(RunReport, TheEndReportCarriesTheLastSampleTakenWhileTheDownloadRan) {
  ReportServices services;
  std::mutex lock;
  // Written on the sampler's thread and read here, hence the lock in the probe and around the
  // final read.
  int probes = 0;
  auto probe = [&](ProgressSample& sample) {
    std::lock_guard<std::mutex> hold(lock);
    ++probes;
    sample.percent = 10 * probes;
    sample.speed = 1000 * probes;
    sample.averageSpeed = 500 * probes;
    sample.usingFallback = probes == 4;
    return true;
  };
  auto timer = std::make_unique<GatedSampleTimer>(4);
  // A reference is taken before the timer moves into the report, so the test can still wait for
  // its periods to run out.
  GatedSampleTimer& clock = *timer;
  RunReport report(Args(), "official", services, probe, std::move(timer));
  report.MarkStarted();
  report.OnDownloadStart();
  // Blocks until all four periods are used, so all four samples exist before the download ends.
  clock.WaitUntilSpent();
  DownloadOutcome outcome;
  outcome.downloadOk = true;
  report.OnDownloadEnd(outcome);  // stops the sampler: no sample after it
  report.OnInstallStart();
  report.OnInstallEnd(true, 0, "NoError", false);
  report.OnThankYouPage(true);
  ASSERT_TRUE(report.SendEndReport(FinishOptions()));

  ASSERT_EQ(services.endTexts.size(), 1u);
  JsonDoc install = InstallOf(services.endTexts[0]);
  EXPECT_EQ(StringOf(install, "install_status"), "success");
  EXPECT_EQ(IntOf(install, "progress_rate"), 40);
  EXPECT_EQ(IntOf(install, "speed"), 4000);
  EXPECT_EQ(IntOf(install, "average_speed"), 2000);
  EXPECT_EQ(StringOf(install, "amazon_download"), "true");
  EXPECT_EQ(StringOf(install, "show_thankyou"), "true");
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(probes, 4);
}

// The probe always returns false, so no sample is kept. Progress and speed stay 0 even though
// three periods pass.
TEST(RunReport, WithoutSamplesTheProgressStaysBlank) {
  ReportServices services;
  auto timer = std::make_unique<GatedSampleTimer>(3);
  GatedSampleTimer& clock = *timer;
  RunReport report(
      Args(), "official", services, [](ProgressSample&) { return false; }, std::move(timer));
  report.MarkStarted();
  report.OnDownloadStart();
  clock.WaitUntilSpent();
  ASSERT_TRUE(report.SendEndReport(FinishOptions()));  // closed during the download
  JsonDoc install = InstallOf(services.endTexts[0]);
  EXPECT_EQ(StringOf(install, "install_status"), "donwload_cancel");
  EXPECT_EQ(IntOf(install, "progress_rate"), 0);
  EXPECT_EQ(IntOf(install, "speed"), 0);
}

// Each report stops at its first success or after ten attempts, and pauses 500 ms after each
// refused one. For example, 4 refusals give 5 texts and 4 pauses on the end report.
TEST(RunReport, EveryReportGoesThroughTheRetries) {
  struct Case {
    int refusals;
    bool closing;
    size_t startAttempts, endAttempts;
    bool delivered;
  } cases[] = {
      {0, false, 1, 1, true},
      {4, false, 5, 5, true},
      {50, false, 10, 10, false},
      // A closing window stops the start report before its next attempt;
      // the end report is the close's own and makes all its attempts.
      {50, true, 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusals);
    ReportServices services;
    services.refusals = c.refusals;
    RunReport report(Args(), "official", services, [](ProgressSample&) { return false; });
    // The lambda is the closing check the start report consults before each attempt. When it
    // returns true, no attempt is made at all, as the 0 in the last case shows.
    EXPECT_EQ(report.SendStartReport([&c] { return c.closing; }), c.delivered);
    EXPECT_EQ(services.startTexts.size(), c.startAttempts);
    // Texts are cleared and the pause count is noted, so the end report's attempts and pauses are
    // counted apart from the start report's.
    services.startTexts.clear();
    const size_t startPauses = services.pauses.size();
    EXPECT_EQ(report.SendEndReport(FinishOptions()), c.delivered);
    EXPECT_EQ(services.endTexts.size(), c.endAttempts);
    // 500 ms after every refused attempt.
    const size_t refusedEnd = c.delivered ? c.endAttempts - 1 : c.endAttempts;
    // Compares only the end report's pauses: ten refusals give ten pauses, while success after 4
    // refusals gives four.
    EXPECT_EQ(std::vector<unsigned>(services.pauses.begin() + startPauses, services.pauses.end()),
              std::vector<unsigned>(refusedEnd, 500u));
  }
}

// The origin given to the constructor becomes app_from, and the start report's install status is
// "start".
TEST(RunReport, TheReportsCarryTheRunsIdentityAndOrigin) {
  ReportServices services;
  RunReport report(Args(), "partner", services, [](ProgressSample&) { return false; });
  ASSERT_TRUE(report.SendStartReport([] { return false; }));
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(services.startTexts[0]));
  JsonView app;
  ASSERT_TRUE(doc.GetObject("app", app));
  EXPECT_EQ(StringOf(app, "app_from"), "partner");
  EXPECT_EQ(StringOf(app, "version"), "1141");
  JsonDoc install = InstallOf(services.startTexts[0]);
  EXPECT_EQ(StringOf(install, "install_status"), "start");
  EXPECT_EQ(StringOf(install, "uuid"), "0123456789ABCDEF0123456789ABCDEF");
  report.LookUpCookieToken(L"C:\\Program Files\\Orvane");
  EXPECT_EQ(services.tokenFolders, std::vector<std::wstring>{L"C:\\Program Files\\Orvane"});
}

}  // namespace

// The run's facts as the end report carries them: the product counts as
// started from the finish page only when the run-after box did not start it,
// and as started automatically only when the box was on and it did start.
TEST(RunReport, TheRunsFactsDecideTheEndReportsFinishMembers) {
  struct Case {
    bool autoStarted, byButton, runAfter, pathChanged, productStarted;
    int32_t thankYou;
    bool join, desktop;
    const char *autoInstall, *runApp, *autoRunApp, *changed, *addPlan, *createDesktop;
    int64_t shellExe;  // -1: the member is absent
  };
  // Per case: auto_install follows autoStarted, change_install_path follows pathChanged, add_plan
  // follows join and create_desktop follows desktop. In the fourth case the box and the button
  // both started the product, so only auto_run_app is "true".
  const Case cases[] = {
      {false, false, false, false, false, -1, true, true,  //
       "false", "false", "false", "false", "true", "true", -1},
      {true, false, true, false, true, 42, false, true,  //
       "true", "false", "true", "false", "false", "true", 42},
      {false, true, false, true, true, 2, true, false,  //
       "false", "true", "false", "true", "true", "false", 2},
      // Both the box and the button: the box's start is the one reported.
      {false, true, true, false, true, 33, false, false,  //
       "false", "false", "true", "false", "false", "false", 33},
      // The box on, but the product never started (a cancelled installation).
      {false, false, true, false, false, -1, true, true,  //
       "false", "false", "false", "false", "true", "true", -1},
  };
  for (const Case& k : cases) {
    ReportServices services;
    // A timer with no periods, so no sample is ever taken.
    RunReport report(
        Args(), "official", services, [](ProgressSample&) { return false; },
        std::make_unique<GatedSampleTimer>(0));
    // The facts are set on the report's own record, then turned into FinishOptions together with
    // the join and desktop box states.
    RunFacts& facts = report.Facts();
    facts.autoStarted = k.autoStarted;
    facts.startedByButton = k.byButton;
    facts.runAfterInstall = k.runAfter;
    facts.pathChanged = k.pathChanged;
    facts.productStarted = k.productStarted;
    facts.thankYouResult = k.thankYou;
    ASSERT_TRUE(report.SendEndReport(report.Facts().ToFinishOptions(true, k.join, k.desktop)));
    ASSERT_EQ(services.endTexts.size(), 1u);
    const std::string& text = services.endTexts[0];
    JsonDoc install = InstallOf(text);
    EXPECT_EQ(StringOf(install, "auto_install"), k.autoInstall) << text;
    EXPECT_EQ(StringOf(install, "run_app"), k.runApp) << text;
    EXPECT_EQ(StringOf(install, "auto_run_app"), k.autoRunApp) << text;
    EXPECT_EQ(StringOf(install, "change_install_path"), k.changed) << text;
    EXPECT_EQ(StringOf(install, "add_plan"), k.addPlan) << text;
    EXPECT_EQ(StringOf(install, "create_desktop"), k.createDesktop) << text;
    // The call's result is not checked, so an absent member leaves -1, which matches a
    // thankYouResult of -1.
    int64_t shellExe = -1;
    install.GetInt64("shellexe_return", shellExe);
    EXPECT_EQ(shellExe, k.shellExe) << text;
  }
}
