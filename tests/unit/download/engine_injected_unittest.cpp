// The engine with its network side handed in: a prober that answers from a
// table and range transfers that serve a package from memory, healthy or
// failing as a test says. The engine's own work (ranges, threads, writes,
// dispatcher, verification) runs as it does against real mirrors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "system/file_io.h"
#include "system/md5.h"
#include "system/text_convert.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCouldNotConnect = 7;  // CURLE_COULDNT_CONNECT
constexpr int kWriteError = 23;      // CURLE_WRITE_ERROR
constexpr int kAbortedByCheck = 42;  // CURLE_ABORTED_BY_CALLBACK
constexpr size_t kChunk = 16384;

// Every mirror answers the survey: echo in (10 + slot) ms, the package's
// length, capacity left.
class AllHealthyProber : public IMirrorProber {
 public:
  explicit AllHealthyProber(int64_t length) : length_(length) {}
  bool Ping(const std::string& url, int32_t& roundTripMs) override {
    roundTripMs = 10 + (url.back() - '0');
    return true;
  }
  int64_t Length(const std::string&) override { return length_; }
  bool NotFull(const std::string&) override { return true; }

 private:
  const int64_t length_;
};

// How a mirror's transfers go: `served` of them are answered with the
// package's bytes, every later one fails at once as a refused connection.
struct MirrorBehaviour {
  int served = 1 << 30;
  // Transfers that can begin at all; later ones cannot be made.
  int begun = 1 << 30;
};

class MemoryTransfer : public IRangeTransfer {
 public:
  MemoryTransfer(const RangeRequest& request, IRangeSink& sink, const std::string& bytes,
                 bool answers)
      : request_(request), sink_(sink), bytes_(bytes), answers_(answers) {}
  int Perform() override {
    if (!answers_) return kCouldNotConnect;
    int64_t at = request_.ranged ? request_.first : 0;
    const int64_t end = request_.ranged ? request_.last + 1 : static_cast<int64_t>(bytes_.size());
    while (at < end) {
      if (sink_.ShouldAbortRange(request_.id)) return kAbortedByCheck;
      const size_t piece = static_cast<size_t>(std::min<int64_t>(kChunk, end - at));
      const size_t taken = sink_.OnRangeBytes(request_.id, at, bytes_.data() + at, piece);
      if (taken < piece) return kWriteError;
      at += static_cast<int64_t>(piece);
    }
    return 0;
  }

 private:
  const RangeRequest request_;
  IRangeSink& sink_;
  const std::string& bytes_;
  const bool answers_;
};

class EngineInjectedTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/engine-injected-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    target_ = folder_ + "/target.bin";
    bytes_.resize(3 * 1048576);
    uint32_t state = 7;
    for (char& byte : bytes_) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 24);
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static std::string Url(int slot) {
    return "http://10.0.0." + std::to_string(slot) + "/download/pkg.bin?" + std::to_string(slot);
  }

  std::string Descriptor(int mirrors) const {
    std::string xml = "<download version=\"1\" size=\"" + std::to_string(bytes_.size()) +
                      "\" name=\"1_1_x/pkg.bin\"><url size=\"" + std::to_string(mirrors) + "\">";
    for (int i = 0; i < mirrors; ++i)
      xml += "<item_" + std::to_string(i) + " value=\"" + Url(i) + "\"/>";
    std::vector<std::string> digests{DigestToHex(Md5Digest(bytes_.data(), bytes_.size()), true)};
    for (size_t at = 0; at < bytes_.size(); at += 1048576)
      digests.push_back(DigestToHex(Md5Digest(bytes_.data() + at, 1048576), true));
    xml += "</url><hash size=\"" + std::to_string(digests.size()) + "\">";
    for (size_t i = 0; i < digests.size(); ++i)
      xml += "<item_" + std::to_string(i) + " value=\"" + digests[i] + "\"/>";
    return xml + "</hash></download>";
  }

  // An engine whose survey and transfers are this test's.
  std::unique_ptr<DownloaderCurl> NewEngine() {
    DownloaderNetwork network;
    const int64_t length = static_cast<int64_t>(bytes_.size());
    network.prober = [length](const std::atomic<bool>&, const ProxySettings&) {
      return std::make_unique<AllHealthyProber>(length);
    };
    network.transfer = [this](const RangeRequest& request,
                              IRangeSink& sink) -> std::unique_ptr<IRangeTransfer> {
      std::lock_guard<std::mutex> hold(lock_);
      MirrorBehaviour& mirror = behaviour_[request.url];
      if (mirror.begun-- <= 0) return std::unique_ptr<IRangeTransfer>();
      const bool answers = mirror.served > 0;
      --mirror.served;
      ++transfers_;
      return std::make_unique<MemoryTransfer>(request, sink, bytes_, answers);
    };
    auto engine = std::make_unique<DownloaderCurl>(std::move(network));
    engine->SetCallback([this](int32_t event, intptr_t, intptr_t) {
      if (event == kEventFailed || event == kEventFinished) {
        std::lock_guard<std::mutex> hold(lock_);
        ends_.push_back(event);
        ended_.notify_all();
      }
      return 0;
    });
    return engine;
  }

  // The first end event of the run, or 0 when none came in `timeout`.
  int32_t Run(DownloaderCurl& engine, int mirrors, std::chrono::seconds timeout = 60s) {
    const std::string descriptor = Descriptor(mirrors);
    EXPECT_EQ(engine.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    std::unique_lock<std::mutex> hold(lock_);
    if (!ended_.wait_for(hold, timeout, [this] { return !ends_.empty(); })) return 0;
    return ends_.front();
  }

  std::string TargetBytes() const {
    std::string bytes;
    ReadWholeFile(AnsiToWide(target_), bytes);
    return bytes;
  }

  std::string folder_;
  std::string target_;
  std::string bytes_;
  std::mutex lock_;
  std::condition_variable ended_;
  std::vector<int32_t> ends_;
  std::map<std::string, MirrorBehaviour> behaviour_;
  int transfers_ = 0;
};

TEST_F(EngineInjectedTest, ARunOverHandedInTransfersVerifies) {
  auto engine = NewEngine();
  ASSERT_EQ(Run(*engine, 3), kEventFinished);
  EXPECT_EQ(engine->GetState(), kStateFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  // Two ranges on each of three mirrors; a range that finishes may split a
  // running one at once, but nothing fails or is moved.
  ProgressSnapshot snapshot;
  engine->GetProgress(snapshot);
  EXPECT_EQ(snapshot.initialRanges, 6);
  for (const auto& entry : snapshot.ranges) {
    EXPECT_TRUE(entry.second.status == E_Status_Succeed ||
                entry.second.status == E_Status_StopByDispatch)
        << entry.first << " ended with status " << entry.second.status;
  }
  std::lock_guard<std::mutex> hold(lock_);
  EXPECT_EQ(static_cast<size_t>(transfers_), snapshot.ranges.size());
}

TEST_F(EngineInjectedTest, ARangeOfAMirrorThatRefusesMovesToAnother) {
  behaviour_[Url(1)].served = 0;
  auto engine = NewEngine();
  ASSERT_EQ(Run(*engine, 3), kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  ProgressSnapshot snapshot;
  engine->GetProgress(snapshot);
  bool moved = false;
  for (const auto& entry : snapshot.ranges) {
    if (entry.first < snapshot.initialRanges) continue;
    moved = true;
    EXPECT_NE(entry.second.url, Url(1)) << entry.first;
  }
  EXPECT_TRUE(moved) << "the refused ranges were not moved";
}

// No transfer can even begin (no handle) on any mirror: each range fails at
// once, as a refused one would, and the run ends with the dispatcher's code
// instead of waiting for ranges that nothing runs.
TEST_F(EngineInjectedTest, RangesWhoseTransfersCannotBeginFailTheRun) {
  behaviour_[Url(0)].begun = 0;
  behaviour_[Url(1)].begun = 0;
  auto engine = NewEngine();
  ASSERT_EQ(Run(*engine, 2, 30s), kEventFailed) << "the run never ended";
  EXPECT_EQ(engine->GetErrorCode(), static_cast<int32_t>(DownloadError::DispatchFailError))
      << engine->GetErrorText();
  engine.reset();
}

// Both mirrors answer their first transfer and refuse every later one: the
// ranges that failed and everything moved after them fail at once. The
// mirrors still answer the wait's question, so the run goes on once and then
// fails with the dispatcher's code (16; 19 when a verification pass fetched
// the blocks the failed ranges left unwritten, which read as bad in a target
// that has its full length from the start), having started no more than a
// few ranges more, and every worker thread has been joined by then or is
// joined by the engine's end (TSan and ASan watch this test as well).
TEST_F(EngineInjectedTest, MirrorsThatServeOnceAndThenRefuseEndTheRun) {
  behaviour_[Url(0)].served = 1;
  behaviour_[Url(1)].served = 1;
  auto engine = NewEngine();
  ASSERT_EQ(Run(*engine, 2), kEventFailed);
  const int32_t error = engine->GetErrorCode();
  EXPECT_TRUE(error == static_cast<int32_t>(DownloadError::DispatchFailError) ||
              error == static_cast<int32_t>(DownloadError::RepairFailError))
      << engine->GetErrorText();
  ProgressSnapshot snapshot;
  engine->GetProgress(snapshot);
  EXPECT_LE(snapshot.ranges.size(), static_cast<size_t>(4 * snapshot.initialRanges));
  engine.reset();
}

}  // namespace
