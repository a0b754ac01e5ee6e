// The setup flow's decisions over a scripted window, a fake download engine
// and a fake installation: pages, texts, timers and calls per event.
#include "setup/setup_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "config/localized_text.h"
#include "download/error_codes.h"
#include "install/uninstall_key.h"
#include "lib/descriptor_writer.h"
#include "setup/pre_install_checks.h"
#include "setup/setup_services.h"
#include "support/memory_read_at_source.h"
#include "system/install_log.h"
#include "unit/setup/fake_flow_services.h"
#include "unit/setup/scripted_window.h"
#include "unit/system/machine_test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace setup_test;

// Polls `done` until it holds; false when 10 s passed first.
template <typename Done>
bool WaitUntil(Done done) {
  // The deadline uses the steady clock, so a change to the wall clock cannot stretch or cut the 10
  // s bound.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Short sleep between polls; `done` runs on this thread while other threads change the state
    // it reads.
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A fixture with one window, one set of fake services and a controller made by Open. Tests that
// need a fresh run per case build their own, or use OwnRun.
class SetupControllerTest : public ::testing::Test {
 protected:
  // English texts and a 300 MiB package for every test. The package size feeds the free-space
  // check: 300 MiB on C: needs 1400 MB.
  void SetUp() override {
    SelectLanguage(L"Orvane Downloader", 0x0409);
    services_.descriptor = DescriptorOfSize(300u << 20);
  }

  // Makes a controller over the fixture's window and services, runs dialog init and waits for the
  // start report. This way the start report count is settled when a test reads it. Calling it
  // again replaces the controller but keeps what the window and services recorded.
  SetupController& Open() {
    controller_ = std::make_unique<SetupController>(window_, services_);
    SetupIdentity identity;
    identity.runId = "run";
    controller_->OnInitDialog(identity);
    controller_->JoinStartReport();
    return *controller_;
  }

  // Waits (bounded) for the worker to leave the working page or end.
  void FinishWorker() { controller_->JoinWorker(); }

  ScriptedWindow window_;
  FakeServices services_;
  // Declared last, so it is destroyed first, before the window and services it was built with.
  std::unique_ptr<SetupController> controller_;
};

// The saved choices hold only the join bit, so desktop starts off; accept and run-after start
// ticked.
TEST_F(SetupControllerTest, OpeningShowsTheWelcomePageWithRememberedChoicesAndTheCountdown) {
  services_.savedChoices = kChoiceJoin;  // desktop off, plan on
  SetupController& c = Open();
  EXPECT_EQ(c.Flow().Page(), kPageWelcome);
  EXPECT_EQ(window_.timers.count(kCountdownTimer), 1u);
  EXPECT_TRUE(window_.checks[kCtrlAcceptCheck]);
  EXPECT_TRUE(window_.checks[kCtrlRunAfterCheck]);
  EXPECT_FALSE(window_.checks[kCtrlDesktopCheck]);
  EXPECT_TRUE(window_.checks[kCtrlJoinCheck]);
  EXPECT_FALSE(window_.shown[kCtrlPathEdit]);
  EXPECT_EQ(window_.texts[kCtrlInstallButton], L"Click to Install");
  EXPECT_EQ(window_.folder, L"C:\\Program Files\\Orvane\\Orvane Downloader");
  EXPECT_EQ(c.VersionNumber(), "1.1.4.1");
  EXPECT_TRUE(window_.shown[kCtrlVersionLabel]);
  EXPECT_EQ(services_.startReports.load(), 1);
  // The free-space check's package size is the descriptor's file size.
  EXPECT_EQ(c.PackageSize(), 300u << 20);
}

// The same failure count is set for both reports. Attempts stop at the first delivery or after
// ten: 3 failures give 4 attempts, 50 give 10 and no delivery.
TEST_F(SetupControllerTest, ReportsAreTriedUpToTenTimesEach) {
  struct Case {
    int failures;
    int attempts;
    bool delivered;
  } cases[] = {{0, 1, true}, {3, 4, true}, {9, 10, true}, {50, 10, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.failures);
    ScriptedWindow window;
    FakeServices services;
    services.startFailures = k.failures;
    services.endFailures = k.failures;
    SetupController c(window, services);
    c.OnInitDialog(SetupIdentity{});
    c.JoinStartReport();
    EXPECT_EQ(services.startReports.load(), k.attempts);
    // Yes to the close question, so OnClose goes on to send the end report.
    window.answers = {true};
    c.OnClose();
    EXPECT_EQ(services.endAttempts, k.attempts);
    EXPECT_EQ(services.endReports.load(), k.delivered ? 1 : 0);
  }
}

TEST_F(SetupControllerTest, AnEarlierInstallationsFolderIsProposed) {
  services_.oldInstallPath = L"E:\\Tools\\Orvane Downloader";
  Open();
  EXPECT_EQ(window_.folder, L"E:\\Tools\\Orvane Downloader");
}

TEST_F(SetupControllerTest, AnUnreadableReleaseTextGivesTheFallbackVersionAndNoLabel) {
  services_.releaseText = "";
  SetupController& c = Open();
  EXPECT_EQ(c.VersionNumber(), "1.0.0.1");
  EXPECT_FALSE(window_.shown[kCtrlVersionLabel]);
  // Marks the proposed folder as existing in the fake services before the run, as most runs below
  // do.
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  FinishWorker();
  EXPECT_EQ(services_.lastFile, L"Orvane Downloader(1.0.0.1).exe");
}

// Parsing alone: the leading version is kept and a bracketed date is split off. The word official
// is written as the given label word, other words stay as they are, and texts under 6 characters
// fail.
TEST_F(SetupControllerTest, ReleaseTextsAreSplitIntoVersionDateAndLabel) {
  struct Case {
    std::string text;
    bool ok;
    std::string version, date;
    std::wstring label;
  } cases[] = {
      {"1.1.4.1 official (01/09/2022)", true, "1.1.4.1", "01/09/2022",
       L"1.1.4.1 Official (01/09/2022)"},
      {"1.2.0.0 beta", true, "1.2.0.0", "", L"1.2.0.0 beta"},
      {"1.2.0.0", true, "1.2.0.0", "", L"1.2.0.0"},
      {"1.2.0", false, "", "", L""},  // shorter than 6 characters
  };
  for (const Case& k : cases) {
    ReleaseInfo info;
    EXPECT_EQ(ParseReleaseText(k.text, L"Official", info), k.ok) << k.text;
    // A failed parse leaves `info` unchecked.
    if (!k.ok) continue;
    EXPECT_EQ(info.versionNumber, k.version) << k.text;
    EXPECT_EQ(info.releaseDate, k.date) << k.text;
    EXPECT_EQ(info.label, k.label) << k.text;
  }
}

// Thirty ticks show 30 down to 1 and start nothing. The 31st tick shows 0, kills the timer and
// starts the download as an automatic install.
TEST_F(SetupControllerTest, TheCountdownShowsThirtyToZeroAndStartsOnTheThirtyFirstTick) {
  // An engine that runs until it is stopped, so the run stays on the working page until the close.
  services_.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  EXPECT_EQ(window_.TextOf(kCtrlCountdownText), L"");  // empty during the first second
  std::vector<std::wstring> shown;
  for (int tick = 0; tick < 30; ++tick) {
    c.OnTimer(kCountdownTimer);
    shown.push_back(window_.TextOf(kCtrlCountdownText));
  }
  EXPECT_EQ(shown.front(), L"Installation will start automatically in 30 seconds.");
  EXPECT_EQ(shown.back(), L"Installation will start automatically in 1 seconds.");
  EXPECT_EQ(c.Flow().Page(), kPageWelcome);
  EXPECT_EQ(window_.timers.count(kCountdownTimer), 1u);
  EXPECT_EQ(services_.engines.made.load(), 0);
  c.OnTimer(2);  // other timers do nothing
  EXPECT_EQ(c.Flow().Page(), kPageWelcome);
  c.OnTimer(kCountdownTimer);  // the 31st tick: "0", then the start
  EXPECT_EQ(window_.TextOf(kCtrlCountdownText),
            L"Installation will start automatically in 0 seconds.");
  EXPECT_EQ(c.Flow().Page(), kPageWorking);
  EXPECT_EQ(window_.timers.count(kCountdownTimer), 0u);
  // A start by the countdown counts as an automatic install, both in the finish options and, after
  // the close, in the end report.
  EXPECT_TRUE(c.BuildFinishOptions().autoInstall);
  // Yes stops the running engine and lets the close send the end report.
  window_.answers = {true};
  c.OnClose();
  EXPECT_TRUE(services_.endOptions.autoInstall);
}

// Opening the custom box grows the window by 175 and kills the countdown for good. Closing it
// shrinks the window back to 405 without restarting the countdown.
TEST_F(SetupControllerTest, TheCustomBoxStopsTheCountdownForGoodAndGrowsTheWindow) {
  SetupController& c = Open();
  EXPECT_EQ(c.OnCommand(kCmdCustom), 1);
  EXPECT_TRUE(c.Options().IsOpen());
  EXPECT_EQ(window_.timers.count(kCountdownTimer), 0u);
  EXPECT_FALSE(window_.shown[kCtrlCountdownText]);
  EXPECT_TRUE(window_.shown[kCtrlPathEdit]);
  EXPECT_TRUE(window_.enabled[kCtrlPathEdit]);
  EXPECT_TRUE(window_.shown[kCtrlAcceptCheck]);
  EXPECT_TRUE(window_.shown[kCtrlPrivacyLink]);
  c.OnCommand(kCmdCustom);
  EXPECT_FALSE(c.Options().IsOpen());
  EXPECT_FALSE(window_.shown[kCtrlPathEdit]);
  EXPECT_FALSE(window_.enabled[kCtrlPathEdit]);
  EXPECT_EQ(window_.timers.count(kCountdownTimer), 0u);  // not restarted
  // Heights: only changes move the window.
  EXPECT_EQ(window_.heights, (std::vector<int>{405 + 175, 405}));
}

// The accept box starts ticked, so the first click unticks it and disables the button, and the
// second click enables it again.
TEST_F(SetupControllerTest, TheAgreementBoxEnablesTheInstallButtonExactlyWhileTicked) {
  SetupController& c = Open();
  c.OnCommand(kCmdAccept);
  EXPECT_FALSE(window_.checks[kCtrlAcceptCheck]);
  EXPECT_FALSE(window_.enabled[kCtrlInstallButton]);
  c.OnCommand(kCmdAccept);
  EXPECT_TRUE(window_.enabled[kCtrlInstallButton]);
}

// Desktop and join are saved, and the clicks turn desktop and run-after off. Only join is saved
// afterwards, and the installation receives the same states.
TEST_F(SetupControllerTest, BoxClicksAreRememberedForTheReportAndTheSavedChoices) {
  services_.savedChoices = kChoiceDesktop | kChoiceJoin;
  SetupController& c = Open();
  c.OnCommand(kCmdDesktop);
  c.OnCommand(kCmdRunAfter);
  EXPECT_FALSE(window_.checks[kCtrlRunAfterCheck]);
  const FinishOptions options = c.BuildFinishOptions();
  EXPECT_FALSE(options.createDesktop);
  EXPECT_TRUE(options.addPlan);
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  FinishWorker();
  EXPECT_EQ(c.Options().SavedChoices(), kChoiceJoin);
  ASSERT_EQ(services_.installs.size(), 1u);
  EXPECT_FALSE(services_.installs[0].desktopShortcut);
  EXPECT_TRUE(services_.installs[0].joinPlan);
  // The start-after box unticked: installed, nothing started.
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_TRUE(services_.started.empty());
}

// Each refusal shows exactly one message. The space limit is strict: 1400 free MB against 1400
// required fails, and 1401 passes.
TEST_F(SetupControllerTest, PreInstallRefusalsShowTheirTextAndKeepThePage) {
  struct Case {
    const char* name;
    bool is64, x64System, supported, folderMade;
    uint64_t freeMB;
    std::wstring message;  // empty: passes
  } cases[] = {
      {"64-bit edition on 32-bit Windows", true, false, true, true, 100000,
       GetLocalizedText(TextId::kOnly64BitSystems)},
      {"unsupported system", false, true, false, true, 100000,
       GetLocalizedText(TextId::kSystemUnsupported)},
      {"folder cannot be made", false, true, true, false, 100000,
       GetLocalizedText(TextId::kInvalidPath)},
      // 300 MiB on C:\: 300 / 0.3 * 1.1 + 300 = 1400 MB required.
      {"exactly the required space", false, true, true, true, 1400,
       GetLocalizedText(TextId::kNotEnoughSpace)},
      {"one megabyte more", false, true, true, true, 1401, L""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedWindow window;
    FakeServices services;
    services.descriptor = DescriptorOfSize(300u << 20);
    services.is64Edition = k.is64;
    services.x64System = k.x64System;
    services.systemSupported = k.supported;
    services.freeMB = k.freeMB;
    SetupController c(window, services);
    c.OnInitDialog(SetupIdentity{});
    c.JoinStartReport();
    // A folder on a drive that does not exist cannot be made.
    if (!k.folderMade) window.folder = L"Q:\\nowhere";
    // PreInstallCheck returns true exactly when no message is expected.
    EXPECT_EQ(c.PreInstallCheck(), k.message.empty());
    if (k.message.empty()) {
      EXPECT_TRUE(window.messages.empty());
    } else {
      EXPECT_EQ(window.messages, std::vector<std::wstring>{k.message});
    }
  }
}

// The product runs elevated from its folder: an existing folder the person
// chose is refused with the folder message when others may write in it (or
// a link is on its way); a folder the setup makes itself, and the proposed
// one (the earlier installation's or the one below Program Files), are not
// asked.
TEST_F(SetupControllerTest, AnExistingFolderOthersMayWriteIsRefused) {
  // Every case's folder is marked writable by others, so only where the folder came from and
  // whether it exists decide.
  const struct {
    const char* what;
    bool existing;
    bool typed;
  } cases[] = {
      {"an existing folder typed in", true, true},
      {"a new folder typed in", false, true},
      {"the proposed folder", true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Only an existing folder that was typed in is refused.
    const bool refused = k.existing && k.typed;
    ScriptedWindow window;
    FakeServices services;
    services.descriptor = DescriptorOfSize(1u << 20);
    services.freeMB = 100000;
    SetupController c(window, services);
    c.OnInitDialog(SetupIdentity{});
    c.JoinStartReport();
    if (k.typed) window.folder = L"C:\\Games\\Orvane Downloader";
    if (k.existing) services.folders.insert(window.folder);
    // The proposed folder is marked unsafe too, and passing anyway shows that it is not asked
    // about.
    services.unsafeFolders.insert(window.folder);
    EXPECT_EQ(c.PreInstallCheck(), !refused);
    if (refused) {
      EXPECT_EQ(window.messages, std::vector<std::wstring>{GetLocalizedText(TextId::kInvalidPath)});
    } else {
      EXPECT_TRUE(window.messages.empty());
    }
  }
}

TEST_F(SetupControllerTest, AChangedFolderIsReportedAndUsed) {
  // A folder typed into the box or taken from the folder dialog counts as
  // changed; the proposed one kept, or chosen again, does not.
  struct Case {
    const wchar_t* typed;    // replaces the box's text, when set
    const wchar_t* browsed;  // the folder dialog's answer, when set
    const wchar_t* used;     // the installation's folder; null: the proposed one
    bool changed;
  };
  // Browsing to the proposed folder's parent brings back the proposed folder, which does not count
  // as a change.
  const Case cases[] = {
      {L"C:\\Apps\\Orvane Downloader", nullptr, L"C:\\Apps\\Orvane Downloader", true},
      {nullptr, L"C:\\Apps", L"C:\\Apps\\Orvane Downloader", true},
      {nullptr, nullptr, nullptr, false},
      {nullptr, L"C:\\Program Files\\Orvane", nullptr, false},
  };
  // Open is called per case and replaces the controller, while the fixture's services keep
  // collecting installs, hence installs.back().
  for (const Case& k : cases) {
    SetupController& c = Open();
    const std::wstring proposed = window_.folder;
    if (k.typed != nullptr) window_.folder = k.typed;
    if (k.browsed != nullptr) c.TakeBrowsedFolder(k.browsed);
    // Whatever the case chose, the folder in the box must exist for the pre-install check.
    services_.folders.insert(window_.folder);
    c.OnBtnInstall();
    FinishWorker();
    EXPECT_EQ(c.BuildFinishOptions().changeInstallPath, k.changed) << window_.folder;
    ASSERT_FALSE(services_.installs.empty());
    EXPECT_EQ(services_.installs.back().programFolder, k.used != nullptr ? k.used : proposed);
  }
}

// The product folder name is appended with or without a trailing backslash, unless the path
// already holds it, as in the third case.
TEST_F(SetupControllerTest, ABrowsedFolderGetsTheProductFolderNameUnlessItHoldsIt) {
  SetupController& c = Open();
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Apps", L"C:\\Apps\\Orvane Downloader"},
      {L"C:\\Apps\\", L"C:\\Apps\\Orvane Downloader"},
      {L"C:\\Orvane Downloader\\bin", L"C:\\Orvane Downloader\\bin"},
  };
  for (const auto& k : cases) {
    c.TakeBrowsedFolder(k.first);
    EXPECT_EQ(window_.folder, k.second);
    EXPECT_EQ(c.ProgramFolder(), k.second);
  }
}

// A full run: the package lands in the fake downloads folder, and the installation reads the
// handle the engine handed over. The thank-you page opens with popup parameters, the product
// starts with --runapp and a close is posted.
TEST_F(SetupControllerTest, ASuccessfulRunDownloadsInstallsOpensThankYouAndStartsTheProduct) {
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnCommand(kCmdInstall);
  FinishWorker();
  EXPECT_EQ(services_.engines.target, L"D:\\Downloads\\Orvane Downloader(1.1.4.1).exe");
  EXPECT_EQ(services_.engines.destroyed.load(), 1);
  EXPECT_EQ(services_.engines.eventsAfterDestruction.load(), 0);
  EXPECT_EQ(c.Download().Percent(), 100);
  EXPECT_TRUE(c.Download().Finished());
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_EQ(c.Flow().Animation(), kAnimFinished);
  ASSERT_EQ(services_.installs.size(), 1u);
  EXPECT_EQ(services_.installs[0].packagePath, L"D:\\Downloads\\Orvane Downloader(1.1.4.1).exe");
  // The installation reads the file the engine handed over, nothing by name.
  EXPECT_EQ(services_.installs[0].package.get(), services_.engines.handedOver);
  EXPECT_EQ(services_.installs[0].version, "1.1.4.1");
  ASSERT_EQ(services_.opened.size(), 1u);
  const std::string& url = services_.opened[0];
  EXPECT_NE(url.find("app_from=official"), std::string::npos) << url;
  EXPECT_NE(url.find("c_dt=popup"), std::string::npos) << url;
  EXPECT_NE(url.find("c_ad=orvane_orvane_downloader_thankyou"), std::string::npos) << url;
  EXPECT_NE(url.find("c_ver=1141"), std::string::npos) << url;
  EXPECT_NE(url.find("client_m=bWFjaGluZQ%3D%3D"), std::string::npos) << url;
  ASSERT_EQ(services_.started.size(), 1u);
  // The executable and its arguments are recorded joined by a bar; --runapp marks a start by the
  // run-after box.
  EXPECT_EQ(services_.started[0],
            L"C:\\Program Files\\Orvane\\Orvane Downloader\\Orvane Downloader.exe| --installmode "
            L"--runapp");
  // The run-after start posts one close, which the test delivers itself by calling OnClose.
  EXPECT_EQ(window_.postedCloses.load(), 1);
  // The posted WM_CLOSE on page 2 closes without a question and reports.
  c.OnClose();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(window_.ended);
  EXPECT_EQ(services_.endReports.load(), 1);
  EXPECT_EQ(services_.endStatus, "success");
  EXPECT_TRUE(services_.endOptions.autoRunApp);
  EXPECT_FALSE(services_.endOptions.runApp);
  // 42 is what the fake services return for opening the thank-you page.
  EXPECT_EQ(services_.endOptions.shellExecuteResult, 42);
}

// With run-after off, the finished page stays and shows a start button. The click starts the
// product without --runapp and posts the close, and the report counts it as run_app, not
// auto_run_app.
TEST_F(SetupControllerTest, WithoutRunAfterPageTwoStaysAndItsButtonStartsTheProduct) {
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnCommand(kCmdRunAfter);
  c.OnCommand(kCmdInstall);
  FinishWorker();
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_TRUE(services_.started.empty());
  EXPECT_EQ(window_.postedCloses.load(), 0);
  EXPECT_TRUE(window_.Shown(kCtrlInstallButton));
  EXPECT_EQ(window_.TextOf(kCtrlInstallButton), L"Start Orvane Downloader");
  EXPECT_GT(window_.finishedStyled.load(), 0);
  c.OnCommand(kCmdInstall);
  ASSERT_EQ(services_.started.size(), 1u);
  EXPECT_NE(services_.started[0].find(L"| --installmode"), std::wstring::npos);
  EXPECT_EQ(window_.postedCloses.load(), 1);
  c.OnClose();
  EXPECT_TRUE(services_.endOptions.runApp);
  EXPECT_FALSE(services_.endOptions.autoRunApp);
}

// Arguments always begin with --installmode; an empty option or source leaves its switch out.
TEST_F(SetupControllerTest, StartButtonArgumentsCarryTheRunOptions) {
  EXPECT_EQ(StartButtonArguments("", ""), L" --installmode");
  EXPECT_EQ(StartButtonArguments("a", "b_c"), L" --installmode --option a --installsource b_c");
  EXPECT_EQ(StartButtonArguments("", "src"), L" --installmode --installsource src");
}

// A failed installation still ends on the finished page, but the flow does not allow an end, the
// start button is hidden and the close reports install_fail.
TEST_F(SetupControllerTest, AFailedInstallationLeavesPageTwoWithoutTheStartButton) {
  services_.installSucceeds = false;
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnCommand(kCmdInstall);
  FinishWorker();
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_FALSE(c.Flow().AllowEnd());
  EXPECT_FALSE(window_.Shown(kCtrlInstallButton));
  EXPECT_TRUE(services_.started.empty());
  c.OnClose();
  EXPECT_EQ(services_.endStatus, "install_fail");
}

// "Yes" to question 87 while the files are unpacked: the installation is
// cancelled (the flag it is given), nothing is opened or started, the close
// does not wait for a token step that never started, and the end report
// says the installation was cancelled.
TEST_F(SetupControllerTest, YesDuringTheInstallationCancelsIt) {
  // The fake installation waits until it sees the cancel flag.
  services_.installUntilCancelled = true;
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  // The close must come while the worker is inside the installation.
  ASSERT_TRUE(WaitUntil([this] { return services_.installWaiting.load(); }));
  window_.answers = {true};
  // Sleeps counted from here measure only the close's own waiting.
  const int sleepsBefore = services_.sleeps.load();
  EXPECT_EQ(c.OnClose(), 0);
  EXPECT_EQ(window_.questions,
            std::vector<std::wstring>{GetLocalizedText(TextId::kCancelProcessQuestion)});
  EXPECT_TRUE(window_.ended);
  // Fewer than ten sleeps: the close did not wait for the token step.
  EXPECT_LT(services_.sleeps.load() - sleepsBefore, 10) << "waited for the token step";
  EXPECT_TRUE(services_.opened.empty());
  EXPECT_TRUE(services_.started.empty());
  EXPECT_EQ(window_.postedCloses.load(), 0);
  EXPECT_EQ(services_.endReports.load(), 1);
  EXPECT_EQ(services_.endStatus, "install_cancel");
  EXPECT_FALSE(services_.endOptions.autoRunApp) << "the report says the product was started";
}

// Every case runs in its own window and services; however the run ends, each engine made must be
// destroyed.
TEST_F(SetupControllerTest, DownloadOutcomesLeadToTheirPagesAndMessages) {
  struct Case {
    const char* name;
    EngineScript script;
    bool fileThere;
    bool descriptorPresent;
    int page;
    bool outOfDateMessage;
  } cases[] = {
      {"mirrors down", {EngineScript::kFail, 9}, false, true, kPageFailed, false},
      // The engine reports a too-new descriptor by error code 2 with state 4.
      {"descriptor newer than the setup",
       {EngineScript::kFail, static_cast<int32_t>(DownloadError::NeedUpdateDownload)},
       false,
       true,
       kPageFailed,
       true},
      {"finished but no verified file handed over",
       {EngineScript::kSucceed, 0},
       false,
       true,
       kPageFailed,
       false},
      {"no descriptor resource", {EngineScript::kSucceed, 0}, true, false, kPageFailed, false},
      {"finished", {EngineScript::kSucceed, 0}, true, true, kPageFinished, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedWindow window;
    FakeServices services;
    services.descriptor = DescriptorOfSize(1u << 20);
    services.scripts.push_back(k.script);
    services.engines.fileThere = k.fileThere;
    services.folders.insert(L"C:\\Program Files\\Orvane\\Orvane Downloader");
    SetupController c(window, services);
    c.OnInitDialog(SetupIdentity{});
    // The descriptor is cleared after init, so it is missing when the install starts.
    if (!k.descriptorPresent) services.descriptor.clear();
    c.OnBtnInstall();
    // The worker is joined before the checks, so the page and the messages are final.
    c.JoinWorker();
    EXPECT_EQ(c.Flow().Page(), k.page);
    if (k.outOfDateMessage) {
      EXPECT_EQ(window.plainMessages,
                std::vector<std::wstring>{std::wstring(L"ERROR: ") +
                                          GetLocalizedText(TextId::kInstallerOutOfDate)});
    } else {
      EXPECT_TRUE(window.plainMessages.empty());
    }
    if (k.page == kPageFailed) {
      EXPECT_EQ(window.TextOf(kCtrlInstallButton), L"Try Again");
      EXPECT_TRUE(window.Shown(kCtrlInstallButton));
      EXPECT_TRUE(services.installs.empty());
    }
    EXPECT_EQ(services.engines.made.load(), services.engines.destroyed.load());
  }
}

// The first engine fails with code 9 and the second succeeds. Try Again starts a second engine and
// installs once.
TEST_F(SetupControllerTest, TryAgainDownloadsAnewAndInstalls) {
  services_.scripts = {{EngineScript::kFail, 9}, {EngineScript::kSucceed, 0}};
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  FinishWorker();
  ASSERT_EQ(c.Flow().Page(), kPageFailed);
  c.OnCommand(kCmdInstall);  // "Try Again"
  FinishWorker();
  EXPECT_EQ(services_.engines.started.load(), 2);
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_EQ(services_.installs.size(), 1u);
}

TEST_F(SetupControllerTest, TheInstallButtonDoesNothingWhileTheDownloadRuns) {
  services_.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  // Waits until the engine runs, so the second click lands on a running download.
  ASSERT_TRUE(WaitUntil([this] { return services_.engines.started.load() > 0; }));
  c.OnBtnInstall();
  EXPECT_EQ(services_.engines.made.load(), 1);
  EXPECT_EQ(c.Flow().Page(), kPageWorking);
  // Yes stops the engine, so the test ends with no download running.
  window_.answers = {true};
  c.OnClose();
}

// No leaves the window shown and the engine running. Yes hides the window, and the engine is
// stopped and destroyed before the end report, which reports a download cancel.
TEST_F(SetupControllerTest, ClosingDuringTheDownloadAsksAndYesStopsAndWaitsForTheEngine) {
  services_.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  ASSERT_TRUE(WaitUntil([this] { return services_.engines.started.load() > 0; }));

  window_.answers = {false};
  EXPECT_EQ(c.OnClose(), 0);
  EXPECT_EQ(window_.questions,
            std::vector<std::wstring>{GetLocalizedText(TextId::kCancelProcessQuestion)});
  EXPECT_FALSE(window_.hidden);
  EXPECT_FALSE(c.Flow().Closing());
  EXPECT_EQ(services_.engines.stopped.load(), 0);

  window_.answers = {true};
  c.OnClose();
  EXPECT_TRUE(window_.hidden);
  EXPECT_TRUE(window_.ended);
  // The engine was stopped and gone (threads joined) before the end report.
  EXPECT_GE(services_.engines.stopped.load(), 1);
  EXPECT_EQ(services_.engines.destroyed.load(), 1);
  EXPECT_FALSE(services_.engineAliveAtEndReport);
  EXPECT_EQ(services_.engines.eventsAfterDestruction.load(), 0);
  EXPECT_EQ(services_.endStatus, "donwload_cancel");
  EXPECT_TRUE(services_.installs.empty());
  // Nothing waited for a token step that never started.
  EXPECT_LT(services_.sleeps.load(), 60);
}

// The close command goes through the same question. Yes on the welcome page reports cancel, and no
// engine is ever made.
TEST_F(SetupControllerTest, ClosingOnTheWelcomePageAsksAndReportsACancel) {
  SetupController& c = Open();
  window_.answers = {true};
  c.OnCommand(kCmdClose);
  EXPECT_EQ(window_.questions.size(), 1u);
  EXPECT_TRUE(window_.ended);
  EXPECT_EQ(services_.endStatus, "cancel");
  EXPECT_EQ(services_.engines.made.load(), 0);
}

// Ticks that come while the close question is open are ignored: the text stays at 1 and nothing
// starts. After No, the next tick shows 0 and starts.
TEST_F(SetupControllerTest, TheCountdownHoldsWhileTheCloseQuestionIsOpen) {
  services_.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  // Thirty ticks bring the text to 1, one tick before the start.
  for (int tick = 0; tick < 30; ++tick) c.OnTimer(kCountdownTimer);
  const std::wstring last = L"Installation will start automatically in 1 seconds.";
  ASSERT_EQ(window_.TextOf(kCtrlCountdownText), last);
  // The timer keeps firing while the user is asked: nothing counts or starts.
  window_.whileAsking = [&] {
    for (int tick = 0; tick < 5; ++tick) c.OnTimer(kCountdownTimer);
  };
  window_.answers = {false};
  EXPECT_EQ(c.OnClose(), 0);
  EXPECT_EQ(window_.TextOf(kCtrlCountdownText), last);
  EXPECT_EQ(c.Flow().Page(), kPageWelcome);
  EXPECT_EQ(services_.engines.made.load(), 0);
  // "No": everything goes on, the next tick shows 0 and starts.
  c.OnTimer(kCountdownTimer);
  EXPECT_EQ(c.Flow().Page(), kPageWorking);
  window_.answers = {true};
  c.OnClose();
  EXPECT_EQ(services_.endReports.load(), 1);
}

// An inner OnClose, answered Yes, runs to its end while the outer question is open. The outer Yes
// must then send no second end report.
TEST_F(SetupControllerTest, AYesAfterTheWindowClosedMeanwhileClosesNothingTwice) {
  SetupController& c = Open();
  // While the first question is open, another close runs to its end (as the
  // end of an installation closes the window); the late "Yes" then finds the
  // dialog closed and its report sent.
  window_.whileAsking = [&] {
    window_.answers = {true, true};
    c.OnClose();
  };
  c.OnClose();
  EXPECT_EQ(window_.questions.size(), 2u);
  EXPECT_TRUE(window_.ended);
  EXPECT_EQ(services_.endReports.load(), 1);
}

// The failure page closes without a question and reports downLoad_fail.
TEST_F(SetupControllerTest, ClosingOnTheFailurePageAsksNothing) {
  services_.scripts.push_back({EngineScript::kFail, 9});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  FinishWorker();
  c.OnClose();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(services_.endStatus, "downLoad_fail");
}

// When no engine can be made, the worker leaves the flow on the working page.
TEST_F(SetupControllerTest, NoEngineLeavesTheWorkingPage) {
  services_.canMakeEngine = false;
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  FinishWorker();
  EXPECT_EQ(c.Flow().Page(), kPageWorking);
}

// Both links open with click parameters and the dotted version.
TEST_F(SetupControllerTest, LinksOpenTheirPagesWithClickParameters) {
  SetupController& c = Open();
  c.OnCommand(kCmdLicense);
  c.OnCommand(kCmdPrivacy);
  ASSERT_EQ(services_.opened.size(), 2u);
  EXPECT_NE(services_.opened[0].find("/terms-of-use?"), std::string::npos);
  EXPECT_NE(services_.opened[1].find("/privacy-policy?"), std::string::npos);
  for (const std::string& url : services_.opened) {
    EXPECT_NE(url.find("c_dt=click"), std::string::npos) << url;
    EXPECT_NE(url.find("c_ad=orvane_orvane_downloader&"), std::string::npos) << url;
    EXPECT_NE(url.find("v=1.1.4.1"), std::string::npos) << url;
  }
}

// Passing false twice opens nothing and returns 0, and the finish options keep -1 as the
// shell-execute result.
TEST_F(SetupControllerTest, ARepeatedInstallationOpensNoThankYouPage) {
  SetupController& c = Open();
  EXPECT_EQ(c.ShowFinishWebPage(false, false), 0);
  EXPECT_TRUE(services_.opened.empty());
  EXPECT_EQ(c.BuildFinishOptions().shellExecuteResult, -1);
}

// Escape during the download asks nothing, destroys the engine with no later events, ends the
// dialog and sends no end report.
TEST_F(SetupControllerTest, EscapeDuringTheDownloadEndsWithoutQuestionOnceTheEngineIsGone) {
  services_.scripts.push_back({EngineScript::kRunUntilStopped, 0});
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  c.OnBtnInstall();
  ASSERT_TRUE(WaitUntil([this] { return services_.engines.started.load() > 0; }));
  c.OnCancel();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(window_.ended);
  EXPECT_EQ(services_.engines.destroyed.load(), 1);
  EXPECT_EQ(services_.engines.eventsAfterDestruction.load(), 0);
  EXPECT_EQ(services_.endReports.load(), 0);
}

// A window, services and controller of their own, for tables of cases that
// need a fresh run each.
struct OwnRun {
  // Every own run uses a 1 MiB package.
  OwnRun() { services.descriptor = DescriptorOfSize(1u << 20); }
  // Opens the window; the start report has been sent.
  SetupController& Open() {
    controller = std::make_unique<SetupController>(window, services);
    controller->OnInitDialog(SetupIdentity{});
    controller->JoinStartReport();
    return *controller;
  }
  // Downloads and installs with the run-after box unticked, so page 2 stays.
  void InstallAndStay() {
    services.folders.insert(window.folder);
    controller->OnCommand(kCmdRunAfter);
    controller->OnBtnInstall();
    controller->JoinWorker();
  }

  ScriptedWindow window;
  FakeServices services;
  std::unique_ptr<SetupController> controller;  // goes first
};

// The reports carry the release version without its dots, while the uninstall entry keeps it
// dotted. An empty release text leaves all three empty.
TEST_F(SetupControllerTest, TheReportsCarryTheReleaseVersionWithoutItsDots) {
  struct Case {
    std::string releaseText;
    std::string reported;  // app and end install object
    std::string installed;
  } cases[] = {
      {"1.1.4.1 official (01/09/2022)", "1141", "1.1.4.1"},
      {"2.10.0.3 beta", "21003", "2.10.0.3"},
      {"", "", ""},  // unreadable: empty in the reports
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.releaseText);
    OwnRun run;
    run.services.releaseText = k.releaseText;
    SetupController& c = run.Open();
    EXPECT_EQ(run.services.startVersion, k.reported);
    // Run-after is off, so page 2 stays and the close below sends the only end report.
    run.InstallAndStay();
    ASSERT_EQ(run.services.installs.size(), 1u);
    // The uninstall entry keeps the version as the release text writes it.
    EXPECT_EQ(run.services.installs[0].version, k.installed);
    c.OnClose();
    ASSERT_EQ(run.services.endReports.load(), 1);
    EXPECT_EQ(run.services.endStatus, "success");
    EXPECT_EQ(run.services.endAppVersion, k.reported);
    EXPECT_EQ(run.services.endInstallVersion, k.reported);
  }
}

// The download's position lines reach the info view as pos:0 and pos:1000, and none of them is
// among the lines logged while the deferral is active.
TEST_F(SetupControllerTest, ProgressLinesGoToTheInfoViewOnlyNotToTheLog) {
  OwnRun run;
  run.Open();
  std::vector<std::string> logged;
  {
    // Log lines written while this scope lasts are collected into `logged`.
    ScopedLogDeferral deferral(logged);
    run.InstallAndStay();
  }
  EXPECT_EQ(run.window.infoLines, (std::vector<std::string>{"pos:0", "pos:1000"}));
  for (const std::string& line : logged) EXPECT_EQ(line.find("pos:"), std::string::npos) << line;
}

// With registry reading on, reading the saved choices is logged exactly once during Open.
TEST_F(SetupControllerTest, TheRememberedChoicesAreLoggedOnceForTheirOneRead) {
  services_.readChoicesFromRegistry = true;
  std::vector<std::string> logged;
  {
    ScopedLogDeferral deferral(logged);
    Open();
  }
  // Deletes the uninstall key under the product's name, so no later test finds it.
  DeleteUninstallKey("Orvane Downloader");
  int reads = 0;
  for (const std::string& line : logged) {
    if (line.rfind("Read Setup Cfg Flag : ", 0) == 0) ++reads;
  }
  EXPECT_EQ(reads, 1);
}

// Escape closes only while the flow allows an end: on the welcome page and after a successful
// installation, not after a failed one. It never sends an end report.
TEST_F(SetupControllerTest, EscapeEndsOnlyWhileTheEndMaskAllowsIt) {
  struct Case {
    const char* when;
    bool install;  // run the installation first
    bool installSucceeds;
    bool ends;
  } cases[] = {
      {"on the welcome page", false, true, true},
      {"after a successful installation", true, true, true},
      {"after a failed installation", true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.when);
    OwnRun run;
    run.services.installSucceeds = k.installSucceeds;
    SetupController& c = run.Open();
    if (k.install) {
      run.InstallAndStay();
      ASSERT_EQ(c.Flow().Page(), kPageFinished);
    }
    EXPECT_EQ(c.Flow().AllowEnd(), k.ends);
    EXPECT_EQ(c.OnCancel(), k.ends);
    EXPECT_EQ(run.window.ended.load(), k.ends);
    EXPECT_EQ(run.window.hidden.load(), k.ends);
    EXPECT_EQ(c.Flow().Closing(), k.ends);
    EXPECT_EQ(run.services.endReports.load(), 0);
    if (!k.ends) {
      // The close button still closes the failed installation's page.
      c.OnCommand(kCmdClose);
      EXPECT_TRUE(run.window.ended);
      EXPECT_EQ(run.services.endStatus, "install_fail");
    }
  }
}

TEST_F(SetupControllerTest, WaitingForTheInstallationTheWindowAnswersWhatTheWorkerSends) {
  // The installation sends to the window (the shell's settings broadcast
  // does) while the window thread waits for it after "Yes" or Escape.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Yes");
    OwnRun run;
    std::atomic<bool> installing{false}, closing{false}, answered{false};
    // The fake installation marks itself started and waits until the close begins, then sends to
    // the window from its own thread. The send returns true only if the waiting window thread
    // answers it.
    run.services.duringInstall = [&] {
      installing = true;
      WaitUntil([&] { return closing.load(); });
      answered = run.window.SendFromOtherThread();
    };
    SetupController& c = run.Open();
    run.services.folders.insert(run.window.folder);
    c.OnBtnInstall();
    ASSERT_TRUE(WaitUntil([&] { return installing.load(); }));
    // Set only once the worker is inside the installation, so the send happens while the window
    // thread waits.
    closing = true;
    if (escape) {
      EXPECT_TRUE(c.OnCancel());
    } else {
      run.window.answers = {true};
      c.OnClose();
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(run.window.ended);
    EXPECT_EQ(run.services.endReports.load(), escape ? 0 : 1);
  }
}

// One installation run does one token lookup through the record.
TEST_F(SetupControllerTest, TheTokenStepGoesThroughTheRecordOnce) {
  OwnRun run;
  run.Open();
  run.InstallAndStay();
  EXPECT_EQ(run.services.tokenLookups.load(), 1);
}

// The flow around the installer's steps: the thank-you page and the success
// report after the unpacking, the finished page after the main executable,
// the end report and the start of the product after the registration.
TEST_F(SetupControllerTest, TheInstallationsStepsAndTheFinishComeInTheirOrder) {
  SetupController& c = Open();
  services_.folders.insert(window_.folder);
  // Captures the log lines written during the run.
  LogCapture log;
  c.OnBtnInstall();
  FinishWorker();
  const std::vector<std::string> logged = log.Lines();
  const std::vector<std::string> milestones = {
      "Begin install...\n",
      "ShowFinishWebPage bNewFlag(1)",
      "ShowFinishWebPage : bNewFlag.\n",
      "ShellExecute return : 42\n",
      "New : 1\n",
      "Run MainExe.exe /install",
      "UpdateCtrlStatus(AfterInstall)",
      "Finish(AfterInstall)",
      "Run Kes!!! C:\\Program Files\\Orvane\\Orvane Downloader\\Orvane Downloader.exe",
      "Finish and Close Setup!",
  };
  size_t at = 0;
  for (const std::string& milestone : milestones) {
    // Each milestone is searched from the previous match onward, so one found earlier in the log
    // counts as out of order.
    const auto found = std::find(logged.begin() + static_cast<long>(at), logged.end(), milestone);
    ASSERT_NE(found, logged.end()) << "missing or out of order: " << milestone;
    at = static_cast<size_t>(found - logged.begin());
  }
  EXPECT_EQ(c.Flow().Page(), kPageFinished);
  EXPECT_EQ(window_.postedCloses.load(), 1);
}

}  // namespace
