// RangePlanner's rules for the wait for the network: when every mirror has
// failed with a network error the run waits, asks one mirror a period, and
// goes on (or fails) by the answer.
#include <algorithm>
#include <map>

#include "download/range_planner.h"

std::vector<std::string> RangePlanner::MirrorsToAsk() const {
  std::vector<std::string> mirrors;
  auto add = [&](const std::string& url) {
    if (!url.empty() && std::find(mirrors.begin(), mirrors.end(), url) == mirrors.end())
      mirrors.push_back(url);
  };
  for (const std::string& url : situation_.mirrors) add(url);
  for (const auto& entry : situation_.ranges) add(entry.second.url);
  if (situation_.haveFallback) add(situation_.fallbackUrl);
  return mirrors;
}

void RangePlanner::BeginWait(const RangeItem& range, std::vector<PlanAction>& actions) {
  PlanAction begin;
  begin.kind = PlanAction::Kind::kNetworkWait;
  begin.waitNews = PlanAction::WaitNews::kBegins;
  begin.wait = situation_.wait;  // what earlier waits left
  begin.wait.waiting = true;
  begin.wait.confirmed = false;
  begin.wait.since = situation_.now;
  begin.wait.rangeId = range.id;
  begin.wait.asked = 0;
  Add(actions, begin);
  // Asked at once: a mirror that answers now proves the network was there.
  AskNext(actions);
}

void RangePlanner::AskNext(std::vector<PlanAction>& actions) {
  const std::vector<std::string> mirrors = MirrorsToAsk();
  if (mirrors.empty()) {
    WaitFails(actions);
    return;
  }
  PlanAction ask;
  ask.kind = PlanAction::Kind::kAskMirror;
  ask.wait = situation_.wait;
  ask.url = mirrors[ask.wait.asked % mirrors.size()];
  ++ask.wait.asked;
  Add(actions, ask);
}

void RangePlanner::WaitingPass(std::vector<PlanAction>& actions) {
  if (situation_.now - situation_.wait.since >= situation_.waitLimitMs) {
    WaitFails(actions);
    return;
  }
  AskNext(actions);
}

void RangePlanner::WaitFails(std::vector<PlanAction>& actions) {
  PlanAction end;
  end.kind = PlanAction::Kind::kNetworkWait;
  end.waitNews = PlanAction::WaitNews::kUnanswered;
  end.wait = situation_.wait;
  end.wait.waiting = false;
  Add(actions, end);
  const auto found = situation_.ranges.find(situation_.wait.rangeId);
  RangeItem range;
  if (found != situation_.ranges.end()) range = found->second;
  GiveUp(range, actions);
}

std::vector<PlanAction> RangePlanner::AfterNetworkQuestion(const std::string& url, bool answered) {
  std::vector<PlanAction> actions;
  const NetworkWait& wait = situation_.wait;
  if (!wait.waiting) return actions;
  if (!answered) {
    PlanAction unanswered;
    unanswered.kind = PlanAction::Kind::kNetworkWait;
    unanswered.waitNews = PlanAction::WaitNews::kUnanswered;
    unanswered.wait = wait;
    unanswered.wait.confirmed = true;
    Add(actions, unanswered);
    if (situation_.now - situation_.wait.since >= situation_.waitLimitMs) WaitFails(actions);
    return actions;
  }
  // Answered at once twice without the run getting on in between: the
  // mirrors are there and it is their transfers that fail.
  if (!wait.confirmed && wait.answeredAtOnce &&
      situation_.bytesWritten - wait.bytesAtResume < kProgressThatClearsAWait) {
    WaitFails(actions);
    return actions;
  }
  PlanAction back;
  back.kind = PlanAction::Kind::kNetworkWait;
  back.waitNews = PlanAction::WaitNews::kBack;
  back.wait = wait;
  back.wait.waiting = false;
  back.wait.answeredAtOnce = !wait.confirmed;
  back.wait.bytesAtResume = situation_.bytesWritten;
  back.url = url;
  Add(actions, back);
  ResumeFailedRanges(url, actions);
  return actions;
}

void RangePlanner::ResumeFailedRanges(const std::string& url, std::vector<PlanAction>& actions) {
  // The mirrors the failed ranges go on at: those not down, those the outage
  // took down (their latest range ended with a network error since shortly
  // before the wait began), and the one that answered. A mirror that had
  // failed before stays a bad mirror.
  const uint32_t outageBegan = situation_.wait.since - (kStallLimitMs + kDispatchPeriodMs);
  std::vector<std::string> usable;
  for (const std::string& mirror : MirrorsToAsk()) {
    const RangeItem* latest = nullptr;
    for (const auto& entry : situation_.ranges) {
      if (entry.second.url == mirror) latest = &entry.second;
    }
    const bool forgiven = latest != nullptr && IsNetworkFailure(latest->transferResult) &&
                          latest->endTick - outageBegan <= situation_.now - outageBegan;
    if (mirror == url || !IsDown(mirror) || forgiven) usable.push_back(mirror);
  }
  // Each failed range goes on at the usable mirror with the fewest ranges,
  // its own first among equals.
  std::map<std::string, int32_t> load;
  for (const std::string& mirror : usable) load[mirror] = 0;
  const RangeTable ranges = situation_.ranges;
  for (const auto& entry : ranges) {
    const RangeItem& range = entry.second;
    if (IsActive(range) && load.count(range.url) != 0) ++load[range.url];
  }
  for (const auto& entry : ranges) {
    const RangeItem& range = entry.second;
    if (range.status != E_Status_Fail) continue;
    if (IsFull(range)) {
      Add(actions, ChangeRangeAction(range.id, range.end, E_Status_StopByDispatch));
      continue;
    }
    std::string mirror = load.count(range.url) != 0 ? range.url : usable.front();
    for (const std::string& other : usable) {
      if (load[other] < load[mirror]) mirror = other;
    }
    ++load[mirror];
    Add(actions, ChangeRangeAction(range.id, range.end, E_Status_Replaced));
    Add(actions, StartRangeAction(range.id, range.pos, range.end, mirror));
  }
}
