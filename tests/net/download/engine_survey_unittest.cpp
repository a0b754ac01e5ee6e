// The mirror survey: which mirrors a run uses, in which order, how many
// ranges it cuts, and Stop while the survey runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"

namespace engine_test {
namespace {

constexpr size_t kPackageSize = 1048576 + 300000;

struct SurveyCase {
  const char* name;
  std::vector<MirrorSpec> mirrors;
  std::vector<size_t> used;  // indexes of the mirrors in use, in order; empty: the survey fails
  int32_t ranges;
};

// True while a TCP connection to `port` is established on this machine
// (/proc/net/tcp: remote address and port in hex, state 01).
bool ConnectionOpenTo(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    if (!(fields >> slot >> local >> remote >> state)) continue;
    const size_t colon = remote.find(':');
    if (colon == std::string::npos || state != "01") continue;
    if (std::stoul(remote.substr(colon + 1), nullptr, 16) == port) return true;
  }
  return false;
}

MirrorSpec Healthy(int32_t pingMs = -1) { return MirrorSpec{{}, false, pingMs}; }
MirrorSpec Fallback(std::vector<std::string> args = {}) { return MirrorSpec{args, true, -1}; }
MirrorSpec Faulty(std::vector<std::string> args) { return MirrorSpec{args, false, -1}; }

TEST_F(EngineTest, TheSurveyKeepsTheFastestHealthyMirrorsAndTheFallbackWhenFew) {
  const SurveyCase cases[] = {
      {"seven healthy: the five fastest, fastest first",
       {Healthy(50), Healthy(10), Healthy(70), Healthy(30), Healthy(20), Healthy(60), Healthy(40)},
       {1, 4, 3, 6, 0},
       10},
      {"two healthy and a consistent fallback", {Healthy(), Healthy(), Fallback()}, {0, 1, 2}, 6},
      {"only the fallback is usable", {Faulty({"--flag", "1"}), Fallback()}, {1}, 5},
      {"a second fallback-family mirror is no candidate",
       {Fallback(), Fallback(), Healthy()},
       {2, 0},
       4},
      {"a fallback of the wrong length is not used", {Fallback({"--wrong-length", "1000"})}, {}, 0},
      {"no mirror qualifies",
       {Faulty({"--wrong-length", "1000"}), Faulty({"--status", "404"}), Faulty({"--flag", "1"}),
        Faulty({"--flag", "0\\n"}), Faulty({"--no-flag"}), Faulty({"--no-length"})},
       {},
       0},
  };
  MakePackage(kPackageSize);
  for (const SurveyCase& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    urls_.clear();
    pingTimes_.clear();
    std::remove(target_.c_str());
    ASSERT_TRUE(StartMirrors(c.mirrors));
    EventRecorder events;
    DownloaderCurl downloader(ProbedNetwork(pingTimes_));
    downloader.SetCallback(events.Callback());
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end));

    std::vector<MirrorRecord> all;
    downloader.GetAllUrlInfo(all);
    ASSERT_EQ(all.size(), kMaxMirrors);
    std::vector<MirrorRecord> used;
    downloader.GetUsedUrls(used);
    if (c.used.empty()) {
      EXPECT_EQ(end.event, kEventFailed);
      EXPECT_EQ(end.value1, 0);
      EXPECT_EQ(downloader.GetErrorCode(),
                static_cast<int32_t>(DownloadError::DownloadCheckUrlError));
      EXPECT_TRUE(used.empty());
      for (size_t i = 0; i < urls_.size(); ++i) EXPECT_TRUE(Gets(i).empty()) << i;
      continue;
    }
    EXPECT_EQ(end.event, kEventFinished);
    EXPECT_TRUE(TargetBytes() == bytes_);
    ASSERT_EQ(used.size(), c.used.size());
    for (size_t k = 0; k < used.size(); ++k) {
      EXPECT_EQ(used[k].url, urls_[c.used[k]]) << k;
      if (c.mirrors[c.used[k]].fallback) {
        EXPECT_EQ(used[k].host, site::kCdnDomain);
      }
    }
    ProgressSnapshot snapshot;
    downloader.GetProgress(snapshot);
    EXPECT_EQ(snapshot.initialRanges, c.ranges);
    for (int32_t k = 0; k < c.ranges; ++k) {
      EXPECT_EQ(snapshot.ranges.at(k).url, used[static_cast<size_t>(k) % used.size()].url) << k;
    }
  }
}

TEST_F(EngineTest, TheSurveyRecordsWhyEachMirrorWasLeftOut) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors(
      {Faulty({"--wrong-length", "1000"}), Faulty({"--flag", "1"}), Faulty({"--flag", "1\\n"})}));
  auto downloader = NewDownloader();
  Run(*downloader, Descriptor(urls_));
  std::vector<MirrorRecord> all;
  downloader->GetAllUrlInfo(all);
  ASSERT_EQ(all.size(), kMaxMirrors);
  const int64_t size = static_cast<int64_t>(kPackageSize);
  // {enabled (size consistent), reported size, not full}
  const std::tuple<bool, int64_t, bool> expected[] = {
      {false, 1000, false}, {true, size, false}, {true, size, true}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(all[i].pingOk);
    EXPECT_EQ(all[i].enabled, std::get<0>(expected[i]));
    EXPECT_EQ(all[i].reportedSize, std::get<1>(expected[i]));
    EXPECT_EQ(all[i].expectedSize, size);
    EXPECT_EQ(all[i].notFull, std::get<2>(expected[i]));
    EXPECT_EQ(all[i].host, mirrors_[i]->HostPort());
  }
  for (size_t i = 3; i < kMaxMirrors; ++i) EXPECT_FALSE(all[i].enabled) << i;
  std::vector<MirrorRecord> used;
  downloader->GetUsedUrls(used);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].url, urls_[2]);
}

TEST_F(EngineTest, StopDuringTheSurveyEndsItWithoutTouchingTheTarget) {
  MakePackage(kPackageSize);
  // The first mirror never answers its length query; the second is healthy.
  // The mirrors are asked side by side, so the survey is still waiting for
  // the first when Stop comes.
  ASSERT_TRUE(StartMirrors({Faulty({"--never-answer"}), Healthy()}));
  auto downloader = NewDownloader();
  const std::string descriptor = Descriptor(urls_);
  ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
  // The length query to the first mirror is held once its connection is open.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!ConnectionOpenTo(mirrors_[0]->Port()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ConnectionOpenTo(mirrors_[0]->Port())) << "the length query was not sent";
  ASSERT_GE(pings_->load(), 1);
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(downloader->Stop(), kS_OK);
  EXPECT_FALSE(downloader->IsDownloading());
  downloader.reset();
  // The held query was let go at once, not after its time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);

  EXPECT_EQ(events_.Ends().size(), 0u);
  EXPECT_TRUE(Gets(0).empty());
  EXPECT_TRUE(Gets(1).empty()) << "a range was fetched after Stop";
  EXPECT_EQ(std::fopen(target_.c_str(), "rb"), nullptr);
}

}  // namespace
}  // namespace engine_test
