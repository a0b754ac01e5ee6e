// A scripted setup window for the tests of the flow: it records control
// states, timers, message boxes and calls, and answers questions from a list.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "setup/setup_window.h"

namespace setup_test {

using namespace std::chrono_literals;

// The window: control states, timers, message boxes and calls, recorded.
class ScriptedWindow : public ISetupWindow {
 public:
  void ShowControl(SetupControl c, bool show) override {
    std::lock_guard<std::mutex> hold(lock);
    shown[c] = show;
  }
  void EnableControl(SetupControl c, bool enable) override {
    std::lock_guard<std::mutex> hold(lock);
    enabled[c] = enable;
  }
  void SetControlText(SetupControl c, const std::wstring& text) override {
    std::lock_guard<std::mutex> hold(lock);
    texts[c] = text;
  }
  void SetChecked(SetupControl c, bool checked) override {
    std::lock_guard<std::mutex> hold(lock);
    checks[c] = checked;
  }
  bool IsChecked(SetupControl c) override {
    std::lock_guard<std::mutex> hold(lock);
    return checks[c];
  }
  void StyleFinishedPage() override { ++finishedStyled; }
  std::wstring GetFolderText() override { return folder; }
  void SetFolderText(const std::wstring& text) override { folder = text; }
  void SetTimer(int id, unsigned) override { timers.insert(id); }
  void KillTimer(int id) override { timers.erase(id); }
  void SetDesignHeight(int h) override { heights.push_back(h); }
  void Minimize() override { ++minimized; }
  bool AskQuestion(const std::wstring&, const std::wstring& text, const std::wstring& yes,
                   const std::wstring& no) override {
    questions.push_back(text);
    EXPECT_EQ(yes, L"Yes");
    EXPECT_EQ(no, L"No");
    // What the question's message loop delivers before the answer.
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    const bool answer = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void ShowMessage(const std::wstring&, const std::wstring& text, const std::wstring&) override {
    std::lock_guard<std::mutex> hold(lock);
    messages.push_back(text);
  }
  void ShowPlainMessage(const std::wstring& text, const std::wstring& caption) override {
    std::lock_guard<std::mutex> hold(lock);
    plainMessages.push_back(caption + L": " + text);
  }
  void PostClose() override { ++postedCloses; }
  // The window thread waits and answers what was sent to the window.
  void AnswerSentMessages(unsigned) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (unansweredSends > 0) {
        unansweredSends = 0;
        sendAnswered.notify_all();
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  void WriteInfoView(const std::string& text) override {
    std::lock_guard<std::mutex> hold(lock);
    infoLines.push_back(text);
  }
  void Hide() override { hidden = true; }
  void EndDialog() override { ended = true; }
  void Invalidate() override {}

  bool Shown(SetupControl c) {
    std::lock_guard<std::mutex> hold(lock);
    return shown[c];
  }
  std::wstring TextOf(SetupControl c) {
    std::lock_guard<std::mutex> hold(lock);
    return texts[c];
  }
  // A message another thread sends to the window (as SendMessage does):
  // true once the window's thread answered it, false when 5 s passed first.
  bool SendFromOtherThread() {
    std::unique_lock<std::mutex> hold(lock);
    ++unansweredSends;
    return sendAnswered.wait_for(hold, 5s, [this] { return unansweredSends == 0; });
  }

  std::mutex lock;
  std::map<SetupControl, bool> shown, enabled, checks;
  std::map<SetupControl, std::wstring> texts;
  std::wstring folder;
  std::set<int> timers;
  std::vector<int> heights;
  std::deque<bool> answers;
  std::function<void()> whileAsking;
  std::vector<std::wstring> questions, messages, plainMessages;
  std::vector<std::string> infoLines;
  int unansweredSends = 0;
  std::condition_variable sendAnswered;
  std::atomic<int> postedCloses{0}, minimized{0}, finishedStyled{0};
  std::atomic<bool> hidden{false}, ended{false};
};

}  // namespace setup_test
