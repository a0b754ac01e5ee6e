// The setup window's state table: from each page, each event leads to its
// page and to what the controller is asked to do.
#include "setup/setup_flow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using E = FlowEvent;
using A = FlowAction;

// The events that lead to a state, from a freshly opened window.
const std::vector<E> kWelcome = {};
// The install button alone only runs the checks; the passed checks start the run, which puts the
// flow on the working page.
const std::vector<E> kDownloading = {E::kInstallButton, E::kChecksPassed};
const std::vector<E> kInstalling = {E::kInstallButton, E::kChecksPassed, E::kDownloadSucceeded};
// The main executable has run but registration has not ended, so the next kInstallEnded is what
// leads to the finished page.
const std::vector<E> kMainExeDone = {E::kInstallButton, E::kChecksPassed, E::kDownloadSucceeded,
                                     E::kMainExeRan};
const std::vector<E> kFinished = {E::kInstallButton, E::kChecksPassed, E::kDownloadSucceeded,
                                  E::kMainExeRan, E::kInstallEnded};
// The only prefix that makes AllowEnd() false; every row that replays it expects false as well.
const std::vector<E> kInstallFailed = {E::kInstallButton, E::kChecksPassed, E::kDownloadSucceeded,
                                       E::kInstallFailed};
const std::vector<E> kDownloadFailed = {E::kInstallButton, E::kChecksPassed, E::kDownloadFailed};
// A close on the welcome page only asks; the page stays kPageWelcome until the answer comes.
const std::vector<E> kAsking = {E::kCloseRequested};
const std::vector<E> kAskingWhileDownloading = {E::kInstallButton, E::kChecksPassed,
                                                E::kCloseRequested};
// The Yes has already closed the flow, so rows starting here check that further close and Escape
// events are ignored.
const std::vector<E> kClosing = {E::kCloseRequested, E::kCloseConfirmed};
// On the finished page a close needs no question and sets Closing() at once, so this prefix ends
// with the flow already closing.
const std::vector<E> kFinishedClosing = {E::kInstallButton, E::kChecksPassed, E::kDownloadSucceeded,
                                         E::kMainExeRan,    E::kInstallEnded, E::kCloseRequested};

// One transition: the prefix to replay, the event under test, and what the flow must report
// afterwards.
struct Row {
  const char* what;
  std::vector<E> from;
  E event;
  A action;
  SetupPage page;  // after the event
  // The expected AllowEnd() after the event; it is false only in rows that reach or replay a
  // failed installation.
  bool allowEnd;
  // The expected Closing() after the event; Escape on the welcome or finished page, a close
  // without a question, and a Yes all set it.
  bool closing;
};

TEST(SetupFlowTest, EachEventLeadsFromItsPageToTheNextAsTheTableSays) {
  const Row rows[] = {
      {"welcome: the install button runs the checks", kWelcome, E::kInstallButton, A::kRunChecks,
       kPageWelcome, true, false},
      {"welcome: the checks pass, the download starts",
       {E::kInstallButton},
       E::kChecksPassed,
       A::kStartRun,
       kPageWorking,
       true,
       false},
      {"welcome: the custom options stop the countdown", kWelcome, E::kCustomOpened,
       A::kStopCountdown, kPageWelcome, true, false},
      {"welcome: closing asks", kWelcome, E::kCloseRequested, A::kAskBeforeClosing, kPageWelcome,
       true, false},
      {"welcome: Escape ends at once", kWelcome, E::kEscape, A::kEndAtOnce, kPageWelcome, true,
       true},
      {"working: the button does nothing", kDownloading, E::kInstallButton, A::kIgnoreButton,
       kPageWorking, true, false},
      {"working: no second start", kDownloading, E::kChecksPassed, A::kNothing, kPageWorking, true,
       false},
      {"working: the download succeeded", kDownloading, E::kDownloadSucceeded, A::kShowInstallation,
       kPageWorking, true, false},
      {"working: the download failed", kDownloading, E::kDownloadFailed, A::kShowFailurePage,
       kPageFailed, true, false},
      {"working: closing asks", kDownloading, E::kCloseRequested, A::kAskBeforeClosing,
       kPageWorking, true, false},
      {"installing: the unpacking failed", kInstalling, E::kInstallFailed, A::kShowFinishedPage,
       kPageFinished, false, false},
      {"installing: the main executable ran", kInstalling, E::kMainExeRan, A::kShowFinishedPage,
       kPageFinished, true, false},
      {"installed: registered", kMainExeDone, E::kInstallEnded, A::kShowFinishedPage, kPageFinished,
       true, false},
      {"finished: start after installation", kFinished, E::kRunAfterInstall,
       A::kStartProductAndClose, kPageFinished, true, false},
      {"finished: the start button", kFinished, E::kInstallButton, A::kStartProduct, kPageFinished,
       true, false},
      {"finished: closing asks nothing", kFinished, E::kCloseRequested, A::kClose, kPageFinished,
       true, true},
      {"finished: Escape ends at once", kFinished, E::kEscape, A::kEndAtOnce, kPageFinished, true,
       true},
      {"closing on page 2: nothing starts", kFinishedClosing, E::kRunAfterInstall, A::kNothing,
       kPageFinished, true, true},
      {"failed installation: nothing starts", kInstallFailed, E::kRunAfterInstall, A::kNothing,
       kPageFinished, false, false},
      {"failed installation: Escape leaves the page up", kInstallFailed, E::kEscape, A::kNothing,
       kPageFinished, false, false},
      {"failed installation: the close button closes", kInstallFailed, E::kCloseRequested,
       A::kClose, kPageFinished, false, true},
      {"failed download: Try Again runs the checks", kDownloadFailed, E::kInstallButton,
       A::kRunChecks, kPageFailed, true, false},
      {"failed download: the checks pass, a new download", kDownloadFailed, E::kChecksPassed,
       A::kStartRun, kPageWorking, true, false},
      {"failed download: closing asks nothing", kDownloadFailed, E::kCloseRequested, A::kClose,
       kPageFailed, true, true},
      {"question: No goes on", kAsking, E::kCloseDeclined, A::kNothing, kPageWelcome, true, false},
      {"question: Yes closes", kAsking, E::kCloseConfirmed, A::kClose, kPageWelcome, true, true},
      {"question during the download: Yes closes", kAskingWhileDownloading, E::kCloseConfirmed,
       A::kClose, kPageWorking, true, true},
      {"question: the countdown holds", kAsking, E::kCountdownTick, A::kNothing, kPageWelcome, true,
       false},
      {"closed meanwhile: a late Yes closes nothing twice", kClosing, E::kCloseConfirmed,
       A::kNothing, kPageWelcome, true, true},
      {"closing: another close does nothing", kClosing, E::kCloseRequested, A::kNothing,
       kPageWelcome, true, true},
      {"closing: Escape does nothing", kClosing, E::kEscape, A::kNothing, kPageWelcome, true, true},
  };
  // Each row gets a fresh flow and replays its own prefix, so rows never depend on one another,
  // and the steps of the prefix go unchecked.
  for (const Row& row : rows) {
    // Attaches the row's description to any failure below, since all rows share one test body.
    SCOPED_TRACE(row.what);
    SetupFlow flow;
    for (E event : row.from) flow.On(event);
    // Only the action of the step is compared; its seconds field is left to the countdown tests.
    EXPECT_EQ(flow.On(row.event).action, row.action);
    EXPECT_EQ(flow.Page(), row.page);
    EXPECT_EQ(flow.AllowEnd(), row.allowEnd);
    EXPECT_EQ(flow.Closing(), row.closing);
  }
}

// The welcome page already reports the downloading animation, and a failed installation keeps the
// installing one rather than moving on to finished.
TEST(SetupFlowTest, TheAnimationFollowsTheRun) {
  const struct {
    std::vector<E> events;
    SetupAnimation animation;
  } cases[] = {
      {kWelcome, kAnimDownloading},   {kDownloading, kAnimDownloading},
      {kInstalling, kAnimInstalling}, {kMainExeDone, kAnimInstalling},
      {kFinished, kAnimFinished},     {kInstallFailed, kAnimInstalling},
  };
  for (const auto& c : cases) {
    SetupFlow flow;
    for (E event : c.events) flow.On(event);
    // Cases have no names, so a failure is labelled with the number of events replayed.
    EXPECT_EQ(flow.Animation(), c.animation) << c.events.size();
  }
}

// The line shows 30, 29, ... 0; the tick after 0 starts the installation,
// about 31 seconds after the window opened. Later ticks do nothing.
TEST(SetupFlowTest, TheCountdownShowsThirtyToZeroThenStarts) {
  SetupFlow flow;
  // Tick n shows kCountdownStart - n + 1, so the loop covers every value from kCountdownStart down
  // to 1.
  for (int expected = kCountdownStart; expected > 0; --expected) {
    const FlowStep step = flow.On(E::kCountdownTick);
    // ASSERT stops at the first wrong action, because every later tick would then be off as well.
    ASSERT_EQ(step.action, A::kShowCountdown) << expected;
    EXPECT_EQ(step.seconds, expected);
  }
  // This extra tick is the one that shows 0 and also starts.
  const FlowStep last = flow.On(E::kCountdownTick);
  EXPECT_EQ(last.action, A::kShowCountdownAndStart);
  EXPECT_EQ(last.seconds, 0);
  // The countdown fires once; a further tick must not start it again.
  EXPECT_EQ(flow.On(E::kCountdownTick).action, A::kNothing);
  EXPECT_EQ(flow.Page(), kPageWelcome);  // the checks decide the start
}

TEST(SetupFlowTest, TheCountdownStopsForGoodWhenTheOptionsOpenOrTheButtonIsPressed) {
  for (E stop : {E::kCustomOpened, E::kInstallButton}) {
    SetupFlow flow;
    // One tick first, so the countdown is running when the stop event comes.
    flow.On(E::kCountdownTick);
    flow.On(stop);
    // Forty ticks outlast the thirty ticks plus the final start tick, so a countdown that resumed
    // would show an action here.
    for (int tick = 0; tick < 40; ++tick) {
      ASSERT_EQ(flow.On(E::kCountdownTick).action, A::kNothing) << tick;
    }
  }
}

TEST(SetupFlowTest, ANoToTheCloseQuestionLetsTheCountdownGoOn) {
  SetupFlow flow;
  // The first tick shows 30.
  flow.On(E::kCountdownTick);  // 30
  flow.On(E::kCloseRequested);
  // While the question is open, ticks are held and not counted down.
  EXPECT_EQ(flow.On(E::kCountdownTick).action, A::kNothing);
  flow.On(E::kCloseDeclined);
  const FlowStep step = flow.On(E::kCountdownTick);
  // The held tick was not consumed, so after No the count resumes at 29 rather than skipping to
  // 28.
  EXPECT_EQ(step.action, A::kShowCountdown);
  EXPECT_EQ(step.seconds, 29);
}

}  // namespace
