/*
 * Keeps the window's page, animation, end mask, countdown and close state, and turns each event
 * into its next state plus one action for the controller. On takes the lock once and dispatches;
 * the private handlers are called only from it, so they run under that lock. The close state moves
 * kOpen → kAsking → kClosing, and once it is kClosing only kCloseDeclined leaves it untouched and
 * every later close event answers nothing. The getters each take the lock for one value, because
 * the worker moves the state while the window thread paints.
 */
#include "setup/setup_flow.h"

FlowStep SetupFlow::On(FlowEvent event) {
  std::lock_guard<std::mutex> hold(lock_);
  switch (event) {
    case FlowEvent::kCountdownTick:
      return OnCountdownTick();
    case FlowEvent::kCustomOpened:
      countdownRunning_ = false;
      return {FlowAction::kStopCountdown};
    case FlowEvent::kInstallButton:
      return OnInstallButton();
    case FlowEvent::kChecksPassed:
      // Only pages 0 and 3 can start a run; a repeated pass elsewhere answers nothing, so no
      // second worker starts.
      if (page_ != kPageWelcome && page_ != kPageFailed) return {};
      page_ = kPageWorking;
      animation_ = kAnimDownloading;
      return {FlowAction::kStartRun};
    // The close state is not checked here; the run's steps poll Closing themselves.
    case FlowEvent::kDownloadSucceeded:
      page_ = kPageWorking;
      animation_ = kAnimInstalling;
      return {FlowAction::kShowInstallation};
    case FlowEvent::kDownloadFailed:
      page_ = kPageFailed;
      return {FlowAction::kShowFailurePage};
    case FlowEvent::kInstallFailed:
      page_ = kPageFinished;
      allowEnd_ = false;  // no start button, and Escape leaves the page up
      return {FlowAction::kShowFinishedPage};
    case FlowEvent::kMainExeRan:
      page_ = kPageFinished;
      allowEnd_ = true;
      return {FlowAction::kShowFinishedPage};
    case FlowEvent::kInstallEnded:
      page_ = kPageFinished;
      animation_ = kAnimFinished;
      return {FlowAction::kShowFinishedPage};
    case FlowEvent::kRunAfterInstall:
      // A window that is closing already starts nothing.
      if (page_ != kPageFinished || !allowEnd_ || close_ == Close::kClosing) return {};
      return {FlowAction::kStartProductAndClose};
    case FlowEvent::kCloseRequested:
    case FlowEvent::kCloseConfirmed:
    case FlowEvent::kCloseDeclined:
    case FlowEvent::kEscape:
      return OnClose(event);
    case FlowEvent::kWindowGone:
      // Forces closing from any state, so every later Closing poll answers true.
      close_ = Close::kClosing;
      return {};
  }
  return {};
}

// The line shows 30, 29, ... 0; the tick after 0 starts the installation.
// While the close question is open the countdown holds, so nothing starts
// behind the question.
FlowStep SetupFlow::OnCountdownTick() {
  // Traced from 30: the first tick shows 30 and leaves 29; the tick that finds 0 shows 0, leaves
  // -1 and answers start, so the 31st tick starts the run.
  if (!countdownRunning_ || page_ != kPageWelcome || close_ != Close::kOpen) return {};
  const int shown = countdown_--;
  if (countdown_ >= 0) return {FlowAction::kShowCountdown, shown};
  countdownRunning_ = false;
  return {FlowAction::kShowCountdownAndStart, shown};
}

FlowStep SetupFlow::OnInstallButton() {
  // Any press stops the countdown, even the ignored one on page 1.
  countdownRunning_ = false;
  switch (page_) {
    case kPageFinished:
      return {FlowAction::kStartProduct};
    case kPageWelcome:
    case kPageFailed:
      return {FlowAction::kRunChecks};
    default:
      return {FlowAction::kIgnoreButton};
  }
}

FlowStep SetupFlow::OnClose(FlowEvent event) {
  switch (event) {
    case FlowEvent::kCloseRequested:
      if (close_ == Close::kClosing) return {};
      // Pages 0 and 1 ask first; pages 2 and 3 close at once. A second request while asking asks
      // again.
      if (page_ == kPageWelcome || page_ == kPageWorking) {
        close_ = Close::kAsking;
        return {FlowAction::kAskBeforeClosing};
      }
      close_ = Close::kClosing;
      return {FlowAction::kClose};
    case FlowEvent::kCloseConfirmed:
      // The question's message loop may have run a whole close meanwhile
      // (the installation ended and closed the window): nothing twice.
      if (close_ == Close::kClosing) return {};
      close_ = Close::kClosing;
      return {FlowAction::kClose};
    case FlowEvent::kCloseDeclined:
      // A "No" arriving after a close has begun leaves it closing.
      if (close_ == Close::kAsking) close_ = Close::kOpen;
      return {};
    default:  // Escape
      // Escape does nothing while the end mask is off, e.g. after a failed unpacking.
      if (!allowEnd_ || close_ == Close::kClosing) return {};
      close_ = Close::kClosing;
      return {FlowAction::kEndAtOnce};
  }
}

SetupPage SetupFlow::Page() const {
  std::lock_guard<std::mutex> hold(lock_);
  return page_;
}

SetupAnimation SetupFlow::Animation() const {
  std::lock_guard<std::mutex> hold(lock_);
  return animation_;
}

bool SetupFlow::AllowEnd() const {
  std::lock_guard<std::mutex> hold(lock_);
  return allowEnd_;
}

int SetupFlow::Countdown() const {
  std::lock_guard<std::mutex> hold(lock_);
  return countdown_;
}

bool SetupFlow::Closing() const {
  std::lock_guard<std::mutex> hold(lock_);
  return close_ == Close::kClosing;
}
