// Shared pieces of the engine's loopback tests: a package of known bytes,
// mirrors of it (orvane-mirror on 127.0.0.x), its descriptor, a downloader
// whose ping times a test can set, and a recorder of the engine's events.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "download/curl_mirror_prober.h"
#include "download/downloader_curl.h"
#include "net/mirror/mirror_fixture.h"
#include "system/icmp_ping.h"
#include "system/install_log.h"
#include "system/md5.h"
#include "system/site_settings.h"

namespace engine_test {

using namespace std::chrono_literals;
using mirror_test::LoggedRequest;
using mirror_test::MirrorProcess;
using mirror_test::PatternBytes;
using mirror_test::ScratchFolder;

// Collects the install log's lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    std::lock_guard<std::mutex> hold(Lock());
    Lines().clear();
    GetLog().SetLineSink(&LogCapture::Sink);
  }
  ~LogCapture() { GetLog().SetLineSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines that contain `text`.
  static std::vector<std::string> With(const std::string& text) {
    std::lock_guard<std::mutex> hold(Lock());
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  static int Sink(const char* text) {
    std::lock_guard<std::mutex> hold(Lock());
    Lines().emplace_back(text);
    return 0;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

// One event as the callback received it.
struct Event {
  int32_t event;
  intptr_t value1;
  intptr_t value2;
};

// Records every event; waits for the end of a run (event 4 or 5).
class EventRecorder {
 public:
  DownloadCallback Callback() {
    return [this](int32_t event, intptr_t value1, intptr_t value2) {
      std::lock_guard<std::mutex> hold(lock_);
      events_.push_back(Event{event, value1, value2});
      changed_.notify_all();
      return 0;
    };
  }
  // The first event 4 or 5, or none after `timeout`.
  bool WaitForEnd(Event& end, std::chrono::milliseconds timeout = 60s) {
    std::unique_lock<std::mutex> hold(lock_);
    const bool ended = changed_.wait_for(hold, timeout, [this] { return FindEnd() != nullptr; });
    if (ended) end = *FindEnd();
    return ended;
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  std::vector<Event> Ends() {
    std::vector<Event> ends;
    for (const Event& e : Events()) {
      if (e.event == kEventFailed || e.event == kEventFinished) ends.push_back(e);
    }
    return ends;
  }

 private:
  const Event* FindEnd() const {
    for (const Event& e : events_) {
      if (e.event == kEventFailed || e.event == kEventFinished) return &e;
    }
    return nullptr;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Answers the survey's echo from a table of round-trip times per host; the
// length and capacity questions, and the echo of hosts without a set time,
// go to the network.
class TablePingProber : public IMirrorProber {
 public:
  TablePingProber(const std::atomic<bool>& cancel, const ProxySettings& proxy,
                  std::map<std::string, int32_t> pingTimes, std::shared_ptr<std::atomic<int>> pings)
      : network_(cancel, proxy), pingTimes_(std::move(pingTimes)), pings_(std::move(pings)) {}
  bool Ping(const std::string& url, int32_t& roundTripMs) override {
    ++*pings_;
    const size_t scheme = url.find("//");
    const std::string host =
        HostWithoutPort(url.substr(scheme + 2, url.find('/', scheme + 2) - scheme - 2));
    const auto set = pingTimes_.find(host);
    if (set == pingTimes_.end()) return network_.Ping(url, roundTripMs);
    roundTripMs = set->second;
    return true;
  }
  int64_t Length(const std::string& url) override { return network_.Length(url); }
  bool NotFull(const std::string& url) override { return network_.NotFull(url); }

 private:
  CurlMirrorProber network_;
  const std::map<std::string, int32_t> pingTimes_;
  std::shared_ptr<std::atomic<int>> pings_;
};

// The engine's network side with a TablePingProber; `pings` (may be null)
// counts the echoes asked for.
inline DownloaderNetwork ProbedNetwork(std::map<std::string, int32_t> pingTimes,
                                       std::shared_ptr<std::atomic<int>> pings = nullptr) {
  if (!pings) pings = std::make_shared<std::atomic<int>>(0);
  DownloaderNetwork network;
  network.prober = [pingTimes, pings](const std::atomic<bool>& cancel, const ProxySettings& proxy) {
    return std::make_unique<TablePingProber>(cancel, proxy, pingTimes, pings);
  };
  return network;
}

// How one mirror of a test behaves.
struct MirrorSpec {
  std::vector<std::string> args;  // orvane-mirror fault options
  bool fallback = false;          // its URL carries the CDN match string
  int32_t pingMs = -1;            // set round-trip time; -1: ranked in descriptor order
};

constexpr const char* kPackageName = "pkg.bin";

// A package served by several mirrors, each on an address of its own.
class EngineTest : public testing::Test {
 protected:
  // A package of `size` pattern bytes.
  void MakePackage(size_t size, uint32_t seed = 11) {
    bytes_ = PatternBytes(size, seed);
    package_ = scratch_.WriteFile(kPackageName, bytes_);
    target_ = scratch_.Path() + "/target.bin";
  }

  // Starts mirror i on 127.0.0.(10 + i); false when it does not run.
  bool StartMirrors(const std::vector<MirrorSpec>& specs) {
    for (size_t i = 0; i < specs.size(); ++i) {
      const std::string address = "127.0.0." + std::to_string(10 + mirrors_.size());
      const std::string path = UrlPath(specs[i].fallback);
      std::vector<std::string> args{"--file", package_, "--bind", address, "--url-path", path};
      args.insert(args.end(), specs[i].args.begin(), specs[i].args.end());
      mirrors_.push_back(std::make_unique<MirrorProcess>(args));
      if (!mirrors_.back()->IsRunning()) {
        ADD_FAILURE() << "mirror " << i << ": " << mirrors_.back()->Error();
        return false;
      }
      urls_.push_back(mirrors_.back()->Url(path));
      // Real pings of loopback addresses tie at 0 or 1 ms at random, which
      // would shuffle which mirror serves which range; unless a test sets
      // the times, the mirrors rank in descriptor order.
      pingTimes_[address] =
          specs[i].pingMs >= 0 ? specs[i].pingMs : 1 + static_cast<int32_t>(mirrors_.size());
    }
    return true;
  }

  static std::string UrlPath(bool fallback) {
    return fallback ? std::string("/") + site::kFallbackMatchCdn + "/download/" + kPackageName
                    : std::string("/download/") + kPackageName;
  }

  // Descriptor XML of the package for `urls`; `blockCase` changes how the
  // digests are written (e.g. lower case).
  std::string Descriptor(const std::vector<std::string>& urls, int version = 1,
                         bool upperDigests = true) const {
    std::string xml = "<download version=\"" + std::to_string(version) + "\" size=\"" +
                      std::to_string(bytes_.size()) + "\" name=\"1_1_x/" + kPackageName + "\">";
    xml += "<url size=\"" + std::to_string(urls.size()) + "\">";
    for (size_t i = 0; i < urls.size(); ++i)
      xml += "<item_" + std::to_string(i) + " value=\"" + urls[i] + "\"/>";
    xml += "</url>";
    std::vector<std::string> digests{
        DigestToHex(Md5Digest(bytes_.data(), bytes_.size()), upperDigests)};
    for (size_t at = 0; at < bytes_.size(); at += kDigestBlockSize) {
      const size_t length = std::min<size_t>(kDigestBlockSize, bytes_.size() - at);
      digests.push_back(DigestToHex(Md5Digest(bytes_.data() + at, length), upperDigests));
    }
    xml += "<hash size=\"" + std::to_string(digests.size()) + "\">";
    for (size_t i = 0; i < digests.size(); ++i)
      xml += "<item_" + std::to_string(i) + " value=\"" + digests[i] + "\"/>";
    xml += "</hash></download>";
    return xml;
  }

  // A downloader with the mirrors' set ping times and the recorder installed;
  // it waits `networkWaitLimitMs` for the network when every mirror failed.
  std::unique_ptr<DownloaderCurl> NewDownloader(uint32_t networkWaitLimitMs = kNetworkWaitLimitMs) {
    DownloaderNetwork network = ProbedNetwork(pingTimes_, pings_);
    network.networkWaitLimitMs = networkWaitLimitMs;
    auto downloader = std::make_unique<DownloaderCurl>(std::move(network));
    EXPECT_EQ(downloader->SetCallback(events_.Callback()), kS_OK);
    return downloader;
  }

  // Starts from the descriptor text and waits for the end event.
  Event Run(DownloaderCurl& downloader, const std::string& descriptor) {
    EXPECT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    EXPECT_TRUE(events_.WaitForEnd(end)) << "no event 4 or 5";
    return end;
  }

  std::string TargetBytes() const {
    std::string bytes;
    if (FILE* file = std::fopen(target_.c_str(), "rb")) {
      char buffer[65536];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
      std::fclose(file);
    }
    return bytes;
  }

  // GET requests for the package that mirror i logged.
  std::vector<LoggedRequest> Gets(size_t i) const {
    std::vector<LoggedRequest> gets;
    for (const LoggedRequest& r : mirrors_[i]->Requests()) {
      if (r.method == "GET" && r.path != "/flag.php") gets.push_back(r);
    }
    return gets;
  }

  ScratchFolder scratch_;
  std::string bytes_;
  std::string package_;
  std::string target_;
  std::vector<std::unique_ptr<MirrorProcess>> mirrors_;
  std::vector<std::string> urls_;
  std::map<std::string, int32_t> pingTimes_;
  // Echoes the downloaders of NewDownloader asked for.
  std::shared_ptr<std::atomic<int>> pings_ = std::make_shared<std::atomic<int>>(0);
  EventRecorder events_;
};

// The ranges of a snapshot whose id is at least `from`.
inline std::vector<RangeItem> RangesFrom(const ProgressSnapshot& snapshot, int32_t from) {
  std::vector<RangeItem> ranges;
  for (const auto& entry : snapshot.ranges) {
    if (entry.first >= from) ranges.push_back(entry.second);
  }
  return ranges;
}

}  // namespace engine_test
