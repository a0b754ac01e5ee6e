// The setup window's pages and what moves the window between them, as one
// small state machine: an event comes in (a tick of the countdown, a button,
// the end of a step), the flow moves to its next page and answers what its
// owner has to do about it. Nothing here touches the window; the controller
// carries the answers out, in the order it is told.
//
//   page          entered by
//   0 welcome     the window opening (countdown, custom options)
//   1 working     the checks passing after the install button or the end of
//                 the countdown; the download's success (installation picture)
//   2 finished    the installation's end, success or failure
//   3 failed      a failed download or a missing descriptor ("Try Again")
//
// The page is read by the painting on the window thread and moved by the
// installation worker, so the state is kept under one lock.
#pragma once
#include <cstdint>
#include <mutex>

enum SetupPage : int32_t {
  kPageWelcome = 0,
  kPageWorking = 1,
  kPageFinished = 2,
  kPageFailed = 3,
};

// Animation kinds read by the painting.
enum SetupAnimation : int32_t {
  kAnimInstalling = 1,
  kAnimFinished = 3,
  kAnimDownloading = 4,
};

// Seconds of the countdown before the automatic start.
constexpr int kCountdownStart = 30;

enum class FlowEvent {
  kCountdownTick,  // a second of the countdown passed
  kCustomOpened,   // the custom options opened
  kInstallButton,  // the main button: install, "Try Again" or start
  kChecksPassed,   // the checks before the installation passed
  kDownloadSucceeded,
  kDownloadFailed,   // a failed download or a missing descriptor
  kInstallFailed,    // the unpacking failed
  kMainExeRan,       // installed, the main executable has run
  kInstallEnded,     // installed and registered
  kRunAfterInstall,  // the start-after-installation box is ticked
  kCloseRequested,   // WM_CLOSE: the close button, Alt+F4, the start button
  kCloseConfirmed,   // "Yes" to the close question
  kCloseDeclined,    // "No"
  kEscape,           // IDCANCEL
  kWindowGone,       // the controller goes away: every step ends
};

enum class FlowAction {
  kNothing,
  kShowCountdown,          // show the seconds of the step
  kShowCountdownAndStart,  // show them, then start as the install button does
  kStopCountdown,          // for good: nothing starts it again
  kRunChecks,              // the checks before the installation (pages 0 and 3)
  kIgnoreButton,           // page 1: the button does nothing
  kStartProduct,           // page 2's start button: start the product, then close
  kStartRun,               // page 1's controls, the worker starts
  kShowInstallation,       // page 1 with the installation picture
  kShowFailurePage,        // page 3
  kShowFinishedPage,       // page 2, its start button only while AllowEnd
  kStartProductAndClose,   // after a successful installation
  kAskBeforeClosing,       // question text 87
  kClose,                  // hide, end report, end the dialog
  kEndAtOnce,              // Escape: end without question and report
};

struct FlowStep {
  FlowAction action = FlowAction::kNothing;
  int seconds = 0;  // kShowCountdown*: the seconds to show
};

class SetupFlow {
 public:
  FlowStep On(FlowEvent event);

  SetupPage Page() const;
  SetupAnimation Animation() const;
  // The end mask: Escape ends the dialog, page 2 shows its start button.
  bool AllowEnd() const;
  int Countdown() const;
  // The window is closing (after "Yes", on pages 2 and 3, or by Escape):
  // every step ends at its next check.
  bool Closing() const;

 private:
  enum class Close { kOpen, kAsking, kClosing };
  FlowStep OnCountdownTick();
  FlowStep OnInstallButton();
  FlowStep OnClose(FlowEvent event);

  mutable std::mutex lock_;
  SetupPage page_ = kPageWelcome;
  SetupAnimation animation_ = kAnimDownloading;
  bool allowEnd_ = true;
  int countdown_ = kCountdownStart;
  bool countdownRunning_ = true;
  Close close_ = Close::kOpen;
};
