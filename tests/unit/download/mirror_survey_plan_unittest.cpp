// The survey's choices as a table: what each mirror answers the prober in,
// the mirrors in use, the fallback and the records of every slot out.
#include "download/mirror_survey_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "system/site_settings.h"

namespace {

constexpr int64_t kSize = 3000000;

// How one mirror answers. Letters A..G are ordinary mirrors, F1 and F2 of the
// fallback family.
struct Answer {
  bool ping = true;
  int32_t ms = 10;
  int64_t length = kSize;
  bool notFull = true;
};

std::string UrlOf(const std::string& name) {
  if (name[0] == 'F') return "http://" + name + "." + site::kFallbackMatchCdn + "/download/pkg.bin";
  return "http://" + name + ".example/download/pkg.bin";
}

// Answers from the table and counts the questions (asked from several threads).
class TableProber : public IMirrorProber {
 public:
  explicit TableProber(std::map<std::string, Answer> answers) {
    for (auto& entry : answers) answers_[UrlOf(entry.first)] = entry.second;
  }
  bool Ping(const std::string& url, int32_t& ms) override {
    Count("ping " + url);
    ms = answers_.at(url).ms;
    return answers_.at(url).ping;
  }
  int64_t Length(const std::string& url) override {
    Count("length " + url);
    return answers_.at(url).length;
  }
  bool NotFull(const std::string& url) override {
    Count("flag " + url);
    return answers_.at(url).notFull;
  }
  int Asked(const std::string& what, const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    return asked_[what + " " + UrlOf(name)];
  }

 private:
  void Count(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    ++asked_[key];
  }
  std::map<std::string, Answer> answers_;
  std::mutex lock_;
  std::map<std::string, int> asked_;
};

struct Slot {
  std::string name;
  Answer answer;
};

struct SurveyRow {
  const char* name;
  std::vector<Slot> slots;
  std::vector<std::string> used;  // names in order
  int32_t threads;                // threads per mirror after the survey
  std::string fallback;           // name of the fallback record, "" none
};

Answer Ping(int32_t ms) { return Answer{true, ms, kSize, true}; }
Answer NoEcho() { return Answer{false, 0, kSize, true}; }
Answer Length(int64_t length) { return Answer{true, 10, length, true}; }
Answer Full() { return Answer{true, 10, kSize, false}; }

DownloadItem ItemOf(const std::vector<Slot>& slots) {
  DownloadItem item;
  item.size = static_cast<int32_t>(kSize);
  for (size_t i = 0; i < slots.size(); ++i) {
    item.mirrors[i].url = UrlOf(slots[i].name);
    item.mirrors[i].enabled = true;
  }
  return item;
}

TEST(MirrorSurveyPlanTest, ChoicesTable) {
  // clang-format off
  const SurveyRow rows[] = {
      {"seven healthy: the five fastest, fastest first, no fallback added",
       {{"A", Ping(50)}, {"B", Ping(10)}, {"C", Ping(70)}, {"D", Ping(30)}, {"E", Ping(20)},
        {"G", Ping(60)}, {"H", Ping(40)}},
       {"B", "E", "D", "H", "A"}, 0, ""},
      {"equal times keep descriptor order",
       {{"A", Ping(5)}, {"B", Ping(5)}, {"C", Ping(1)}}, {"C", "A", "B"}, 0, ""},
      {"two healthy and a consistent fallback: the fallback is added last",
       {{"F1", Answer{}}, {"A", Ping(20)}, {"B", Ping(10)}}, {"B", "A", "F1"}, 0, "F1"},
      {"three healthy: the fallback exists but is not added",
       {{"A", Ping(1)}, {"B", Ping(2)}, {"C", Ping(3)}, {"F1", Answer{}}},
       {"A", "B", "C"}, 0, "F1"},
      {"no healthy mirror: the fallback alone, five threads",
       {{"A", NoEcho()}, {"B", Full()}, {"F1", Answer{}}}, {"F1"}, 5, "F1"},
      {"a fallback of the wrong length is none; nothing left",
       {{"F1", Length(1000)}}, {}, 0, ""},
      {"a fallback without a length gives way to the next of its family",
       {{"F1", Length(-1)}, {"F2", Answer{}}, {"A", Ping(3)}}, {"A", "F2"}, 0, "F2"},
      {"after the first consistent fallback another of the family is asked like a mirror, unused",
       {{"F1", Answer{}}, {"F2", Answer{}}, {"A", Ping(3)}}, {"A", "F1"}, 0, "F1"},
      {"no echo, wrong or missing length, full: none is used",
       {{"A", NoEcho()}, {"B", Length(1000)}, {"C", Length(-1)}, {"D", Full()}}, {}, 0, ""},
  };
  // clang-format on
  for (const SurveyRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::map<std::string, Answer> answers;
    for (const Slot& slot : row.slots) answers[slot.name] = slot.answer;
    TableProber prober(answers);
    const SurveyResult result = SurveyMirrors(ItemOf(row.slots), prober, nullptr);

    std::vector<std::string> used;
    for (const MirrorRecord& mirror : result.used) used.push_back(mirror.url);
    std::vector<std::string> expected;
    for (const std::string& name : row.used) expected.push_back(UrlOf(name));
    EXPECT_EQ(used, expected);
    EXPECT_EQ(result.threadsPerMirror, row.threads);
    EXPECT_EQ(result.haveFallback, !row.fallback.empty());
    if (!row.fallback.empty()) {
      EXPECT_EQ(result.fallback.url, UrlOf(row.fallback));
      EXPECT_EQ(result.fallback.host, site::kCdnDomain);
    }

    // Every slot is recorded with what was learnt of it.
    ASSERT_EQ(result.all.size(), kMaxMirrors);
    bool fallbackFound = false;
    for (size_t i = 0; i < row.slots.size(); ++i) {
      SCOPED_TRACE(row.slots[i].name);
      const MirrorRecord& record = result.all[i];
      const Answer& answer = row.slots[i].answer;
      const bool fallbackFamily = row.slots[i].name[0] == 'F';
      // Family members up to the first of consistent length are only asked
      // for their length.
      const bool lengthOnly = fallbackFamily && !fallbackFound;
      if (lengthOnly && answer.length == kSize) fallbackFound = true;
      EXPECT_EQ(record.url, UrlOf(row.slots[i].name));
      if (lengthOnly) {
        // Neither pinged nor asked for its capacity; only its length.
        EXPECT_EQ(prober.Asked("ping", row.slots[i].name), 0);
        EXPECT_EQ(prober.Asked("flag", row.slots[i].name), 0);
        EXPECT_EQ(record.reportedSize, answer.length);
        EXPECT_EQ(record.enabled, answer.length == kSize);
        continue;
      }
      EXPECT_EQ(record.pingOk, answer.ping);
      EXPECT_EQ(record.host, fallbackFamily ? row.slots[i].name + "." + site::kFallbackMatchCdn
                                            : row.slots[i].name + ".example");
      if (!answer.ping) {
        EXPECT_FALSE(record.enabled);
        EXPECT_EQ(prober.Asked("length", row.slots[i].name), 0);
        continue;
      }
      EXPECT_EQ(record.pingTime, answer.ms);
      EXPECT_EQ(record.reportedSize, answer.length);
      EXPECT_EQ(record.expectedSize, kSize);
      EXPECT_EQ(record.enabled, answer.length == kSize);
      // The capacity page only of an ordinary mirror with the whole file.
      const bool flagAsked = answer.length == kSize && !fallbackFamily;
      EXPECT_EQ(prober.Asked("flag", row.slots[i].name), flagAsked ? 1 : 0);
      EXPECT_EQ(record.notFull, flagAsked && answer.notFull);
    }
    for (size_t i = row.slots.size(); i < kMaxMirrors; ++i) EXPECT_FALSE(result.all[i].enabled);
  }
}

TEST(MirrorSurveyPlanTest, AStoppedSurveyAsksNothingAndUsesNothing) {
  TableProber prober({{"A", Ping(1)}, {"F1", Answer{}}});
  const std::atomic<bool> cancel{true};
  const SurveyResult result =
      SurveyMirrors(ItemOf({{"A", Ping(1)}, {"F1", Answer{}}}), prober, &cancel);
  EXPECT_TRUE(result.used.empty());
  EXPECT_FALSE(result.haveFallback);
  EXPECT_EQ(prober.Asked("ping", "A"), 0);
  EXPECT_EQ(prober.Asked("length", "F1"), 0);
  for (const MirrorRecord& record : result.all) EXPECT_FALSE(record.enabled);
}

// Mirrors reached through a proxy: no echo is asked for them (it cannot pass
// the proxy, and waiting out its time-out would only delay the survey); the
// length query tells whether they answer, and its time ranks them among the
// mirrors that had an echo.
TEST(MirrorSurveyPlanTest, ThroughAProxyTheLengthQueryTakesTheEchosPlace) {
  class ProxiedProber : public TableProber {
   public:
    using TableProber::TableProber;
    bool CanPing(const std::string& url) override { return url.find("//P") == std::string::npos; }
    int64_t TimedLength(const std::string& url, int32_t& elapsedMs) override {
      elapsedMs = lengthMs.at(url);
      return Length(url);
    }
    std::map<std::string, int32_t> lengthMs;
  };
  // P* through the proxy: P1 answers in 10 ms, P2 not at all, P3 in 50 ms
  // but full, P4 in 40 ms; A has an echo of 30 ms.
  const std::vector<Slot> slots = {
      {"A", Ping(30)}, {"P1", Answer{}}, {"P2", Length(-1)}, {"P3", Full()}, {"P4", Answer{}}};
  std::map<std::string, Answer> answers;
  for (const Slot& slot : slots) answers[slot.name] = slot.answer;
  ProxiedProber prober(answers);
  prober.lengthMs = {{UrlOf("P1"), 10}, {UrlOf("P2"), 4000}, {UrlOf("P3"), 50}, {UrlOf("P4"), 40}};
  const SurveyResult result = SurveyMirrors(ItemOf(slots), prober, nullptr);

  std::vector<std::string> used;
  for (const MirrorRecord& mirror : result.used) used.push_back(mirror.url);
  EXPECT_EQ(used, (std::vector<std::string>{UrlOf("P1"), UrlOf("A"), UrlOf("P4")}));
  for (const char* name : {"P1", "P2", "P3", "P4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(prober.Asked("ping", name), 0);
    EXPECT_EQ(prober.Asked("length", name), 1);
  }
  EXPECT_EQ(prober.Asked("ping", "A"), 1);
  EXPECT_TRUE(result.all[1].pingOk);
  EXPECT_EQ(result.all[1].pingTime, 10);
  EXPECT_FALSE(result.all[2].pingOk);
  EXPECT_FALSE(result.all[2].enabled);
  EXPECT_EQ(prober.Asked("flag", "P2"), 0);
  EXPECT_EQ(prober.Asked("flag", "P3"), 1);
}

}  // namespace
