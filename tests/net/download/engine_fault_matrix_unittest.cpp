// The mirror fault matrix: every fault orvane-mirror can inject, once on one
// mirror among two healthy ones and once on every mirror of the run. Each row
// states how the run must end (a verified file, or event 4 with its error
// code), what the engine's records show of the fault (a mirror left out by
// the survey, an answer refused, bytes taken over by another mirror, a
// repaired block), what the faulty mirror logged, and that a later run takes
// the target as complete only when this run verified it. Every row ends
// within a generous bound: a hang guard, not a speed target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "net/download/test_certificates.h"

namespace engine_test {
namespace {

// 3 MiB: three blocks; six ranges of half a block with three mirrors, four
// of 768 KiB with two.
constexpr size_t kPackageSize = 3 * 1048576;
// No row may take longer (the slowest take about 9 s: the survey's time
// limit, or the low-speed limit and a dispatcher period).
constexpr auto kHangGuard = 60s;
// Stands for the package's size in `reported`.
constexpr int64_t kFileSize = -2;
// Stands for "any length but the package's" in `reported`.
constexpr int64_t kNotFileSize = std::numeric_limits<int64_t>::min();
// Stands for a self-signed certificate (no trusted CA signed it) in a
// mirror's arguments.
const char kUntrustedCert[] = "{untrusted-cert}";

enum class Mirrors {
  kOneAmongHealthy,  // the faulty mirror first, then two healthy ones
  kEveryMirror,      // only faulty mirrors
  kListed,           // the row's `listed` mirrors, in order
};

// One mirror of a kListed row.
struct ListedMirror {
  std::vector<std::string> args;
  bool faulty;
};

// What the engine's records must show of the fault.
enum class Evidence {
  kServed,     // nothing to repair: the faulty mirror served its ranges itself
  kLeftOut,    // the survey left the faulty mirrors out; no range asked them
  kRefused,    // their answers were not the ranges asked: nothing written, the reason recorded
  kTakenOver,  // their ranges wrote `wrote` bytes; another mirror's range fetched the rest
  kRepaired,   // a bad block was fetched again (by a healthy mirror when there is one)
};

struct FaultRow {
  const char* name;
  std::vector<std::string> fault;  // orvane-mirror options of a faulty mirror
  Mirrors mirrors;
  size_t faultyCount;  // faulty mirrors with kEveryMirror
  // The end: event 5 with a verified file, or event 4 with `error`.
  bool verified;
  DownloadError error;
  int curlError;  // the failed range's transfer result; -1: not checked
  Evidence evidence;
  int64_t reported;    // kLeftOut: the length the survey recorded for them
  const char* reason;  // kRefused: part of the recorded range fault
  int64_t wrote;       // kTakenOver: bytes each of their ranges wrote
  const char* logEnd;  // how the faulty mirror logged a request ("" any)
  std::chrono::seconds notBefore;
  std::vector<ListedMirror> listed;  // kListed: the mirrors, the first logging `logEnd`
};

// Failure messages name the row.
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

FaultRow Verified(const char* name, std::vector<std::string> fault, Evidence evidence) {
  FaultRow row{name,
               std::move(fault),
               Mirrors::kOneAmongHealthy,
               1,
               true,
               DownloadError::NoError,
               -1,
               evidence,
               0,
               "",
               0,
               "",
               0s,
               {}};
  return row;
}

FaultRow Failed(const char* name, std::vector<std::string> fault, DownloadError error,
                int curlError, Evidence evidence) {
  FaultRow row{name,
               std::move(fault),
               Mirrors::kEveryMirror,
               2,
               false,
               error,
               curlError,
               evidence,
               0,
               "",
               0,
               "",
               0s,
               {}};
  return row;
}

template <typename Change>
FaultRow With(FaultRow row, Change change) {
  change(row);
  return row;
}

const DownloadError kNoMirror = DownloadError::DownloadCheckUrlError;
const DownloadError kGaveUp = DownloadError::DispatchFailError;
constexpr int kTimedOut = 28;     // CURLE_OPERATION_TIMEDOUT
constexpr int kShortBody = 18;    // CURLE_PARTIAL_FILE
constexpr int kNotWritten = 23;   // CURLE_WRITE_ERROR: the write callback took nothing
constexpr int kErrorStatus = 22;  // CURLE_HTTP_RETURNED_ERROR

std::vector<FaultRow> Rows() {
  const auto leftOut = [](int64_t reported, const char* logEnd = "") {
    return [=](FaultRow& row) {
      row.reported = reported;
      row.logEnd = logEnd;
    };
  };
  const auto takenOver = [](int64_t wrote, const char* logEnd) {
    return [=](FaultRow& row) {
      row.wrote = wrote;
      row.logEnd = logEnd;
    };
  };
  const auto refused = [](const char* reason) {
    return [=](FaultRow& row) { row.reason = reason; };
  };
  const std::vector<std::string> stall{"--stall-after", "50000"};
  const std::vector<std::string> silentAfterHeaders{"--stall-after", "0"};
  const std::vector<std::string> reset{"--close-after", "100000"};
  // In block 1, served by the faulty mirror's second range in both layouts.
  const std::vector<std::string> corrupt{"--corrupt", "1600000:1"};
  const std::vector<std::string> ignoreRange{"--ignore-range"};
  const std::vector<std::string> shifted{"--shift-range", "1000"};
  const std::vector<std::string> wrongLength{"--wrong-length", "1000"};
  const std::vector<std::string> noLength{"--no-length"};
  const std::vector<std::string> status404{"--status", "404"};
  const std::vector<std::string> status500{"--status", "500"};
  const std::vector<std::string> neverAnswers{"--never-answer"};
  const std::vector<std::string> slow{"--throttle", "300000"};
  const std::vector<std::string> untrusted{kUntrustedCert};
  const std::vector<std::string> full{"--flag", "0\\n"};
  const std::vector<std::string> transfersFail{"--status", "503", "--sound-head"};
  using E = Evidence;
  return {
      With(Verified("StallMidBody_One", stall, E::kTakenOver), takenOver(50000, "stalled")),
      // Every mirror is one mirror where each answer brings some bytes:
      // with two, a range that fails while the other mirror's ranges still
      // run moves there and fetches more, so whether and when the run gives
      // up would depend on moments.
      With(Failed("StallMidBody_Every", stall, kGaveUp, kTimedOut, E::kTakenOver),
           [](FaultRow& row) {
             row.faultyCount = 1;
             row.wrote = 50000;
             row.logEnd = "stalled";
             // Not before the low-speed limit's 5 s of silence.
             row.notBefore = 5s;
           }),
      With(Verified("StallAfterHeaders_One", silentAfterHeaders, E::kTakenOver),
           takenOver(0, "stalled")),
      With(Failed("StallAfterHeaders_Every", silentAfterHeaders, kGaveUp, kTimedOut, E::kTakenOver),
           takenOver(0, "stalled")),
      With(Verified("ResetMidBody_One", reset, E::kTakenOver), takenOver(100000, "cut")),
      With(Failed("ResetMidBody_Every", reset, kGaveUp, kShortBody, E::kTakenOver),
           [](FaultRow& row) {
             row.faultyCount = 1;
             row.wrote = 100000;
             row.logEnd = "cut";
           }),
      Verified("CorruptBlock_One", corrupt, E::kRepaired),
      Failed("CorruptBlock_Every", corrupt, DownloadError::CheckHashError, -1, E::kRepaired),
      With(Verified("RangeIgnored_One", ignoreRange, E::kRefused), refused("200")),
      With(Failed("RangeIgnored_Every", ignoreRange, kGaveUp, kNotWritten, E::kRefused),
           refused("200")),
      With(Verified("ShiftedRange_One", shifted, E::kRefused), refused("Content-Range")),
      With(Failed("ShiftedRange_Every", shifted, kGaveUp, kNotWritten, E::kRefused),
           refused("Content-Range")),
      With(Verified("WrongLength_One", wrongLength, E::kLeftOut), leftOut(1000)),
      With(Failed("WrongLength_Every", wrongLength, kNoMirror, -1, E::kLeftOut), leftOut(1000)),
      With(Verified("NoLength_One", noLength, E::kLeftOut), leftOut(-1)),
      With(Failed("NoLength_Every", noLength, kNoMirror, -1, E::kLeftOut), leftOut(-1)),
      // The length query is answered with the error page's length.
      With(Verified("Status404_One", status404, E::kLeftOut), leftOut(kNotFileSize)),
      With(Failed("Status404_Every", status404, kNoMirror, -1, E::kLeftOut), leftOut(kNotFileSize)),
      With(Verified("Status500_One", status500, E::kLeftOut), leftOut(kNotFileSize)),
      With(Failed("Status500_Every", status500, kNoMirror, -1, E::kLeftOut), leftOut(kNotFileSize)),
      With(Verified("NeverAnswers_One", neverAnswers, E::kLeftOut), leftOut(-1, "silent")),
      With(Failed("NeverAnswers_Every", neverAnswers, kNoMirror, -1, E::kLeftOut),
           leftOut(-1, "silent")),
      Verified("Slow_One", slow, E::kServed),
      With(Verified("Slow_Every", slow, E::kServed),
           [](FaultRow& row) {
             row.mirrors = Mirrors::kEveryMirror;
             row.faultyCount = 2;
           }),
      With(Verified("UntrustedCertificate_One", untrusted, E::kLeftOut), leftOut(-1, "tls-failed")),
      With(Failed("UntrustedCertificate_Every", untrusted, kNoMirror, -1, E::kLeftOut),
           leftOut(-1, "tls-failed")),
      // Beyond the faults above: a mirror whose capacity page says it is
      // full, and one that passes the survey and then refuses every range.
      With(Verified("CapacityFull_One", full, E::kLeftOut), leftOut(kFileSize)),
      With(Failed("CapacityFull_Every", full, kNoMirror, -1, E::kLeftOut), leftOut(kFileSize)),
      With(Verified("TransfersRefused_One", transfersFail, E::kTakenOver), takenOver(0, "")),
      With(Failed("TransfersRefused_Every", transfersFail, kGaveUp, kErrorStatus, E::kTakenOver),
           takenOver(0, "")),
      // One mirror cuts every answer after 200 kB, one is healthy and slow,
      // one corrupts 4 KiB of block 1 past the cut of the first mirror's
      // second range (1.5 MiB + 200 kB): that range's continuation runs on
      // the fastest other mirror, the corrupting one, and writes the bad
      // bytes; the block's other bytes are that mirror's and the cutting
      // one's. The repair must come from the slow mirror.
      With(Verified("CorruptContinuation_Listed", {}, E::kRepaired),
           [](FaultRow& row) {
             row.mirrors = Mirrors::kListed;
             row.logEnd = "cut";
             row.listed = {{{"--close-after", "200000"}, true},
                           {{"--throttle", "300000"}, false},
                           {{"--corrupt", "1900000:4096"}, true}};
           }),
  };
}

class EngineFaultMatrix : public EngineTest, public testing::WithParamInterface<FaultRow> {
 protected:
  // Starts the row's mirrors; the faulty ones first.
  bool StartRowMirrors(const FaultRow& row) {
    std::vector<std::string> fault;
    for (const std::string& arg : row.fault) {
      if (arg != kUntrustedCert) {
        fault.push_back(arg);
        continue;
      }
      if (!certs_) certs_ = std::make_unique<TestCertificates>(certFolder_.Path());
      if (!certs_->Ready()) {
        ADD_FAILURE() << certs_->Error();
        return false;
      }
      fault.insert(fault.end(), {"--tls-cert", certs_->SelfSigned().cert, "--tls-key",
                                 certs_->SelfSigned().key});
    }
    std::vector<MirrorSpec> specs;
    if (row.mirrors == Mirrors::kListed) {
      for (const ListedMirror& mirror : row.listed) {
        specs.push_back(MirrorSpec{mirror.args, false, -1});
        faulty_.push_back(mirror.faulty);
      }
      return StartMirrors(specs);
    }
    const size_t faulty = row.mirrors == Mirrors::kOneAmongHealthy ? 1 : row.faultyCount;
    specs.assign(faulty, MirrorSpec{fault, false, -1});
    faulty_.assign(faulty, true);
    if (row.mirrors == Mirrors::kOneAmongHealthy) specs.resize(3);
    return StartMirrors(specs);
  }

  bool IsFaulty(const std::string& url) const {
    for (size_t i = 0; i < faulty_.size(); ++i) {
      if (faulty_[i] && url == urls_[i]) return true;
    }
    return false;
  }

  // A later run on the same target, whose only mirror cannot be reached:
  // it ends at once, either taking the target as complete (5, 0, 1) or
  // finding no mirror.
  Event LaterRun() {
    const std::string nowhere = "http://127.0.0.9:1/download/pkg.bin";
    EventRecorder events;
    DownloaderCurl later(ProbedNetwork({{"127.0.0.9", 1}}));
    later.SetCallback(events.Callback());
    const std::string descriptor = Descriptor({nowhere});
    EXPECT_EQ(later.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    EXPECT_TRUE(events.WaitForEnd(end, 30s)) << "the later run did not end";
    return end;
  }

  // Per mirror started: whether it is a faulty one.
  std::vector<bool> faulty_;
  ScratchFolder certFolder_;
  std::unique_ptr<TestCertificates> certs_;
};

TEST_P(EngineFaultMatrix, RunEndsAsTheRowStates) {
  const FaultRow& row = GetParam();
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartRowMirrors(row));
  LogCapture log;
  auto downloader = NewDownloader();
  const std::string descriptor = Descriptor(urls_);
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
  Event end{0, 0, 0};
  ASSERT_TRUE(events_.WaitForEnd(end, kHangGuard)) << "no event 4 or 5: the run hangs";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("fault matrix: %s ended with event %d, error %d (%s), transfer %d, after %.2f s\n",
              row.name, static_cast<int>(end.event), downloader->GetErrorCode(),
              downloader->GetErrorText().c_str(), downloader->GetCurlError(), seconds);
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_GE(seconds, std::chrono::duration<double>(row.notBefore).count());

  // The end.
  const int64_t size = static_cast<int64_t>(kPackageSize);
  if (row.verified) {
    EXPECT_EQ(end.event, kEventFinished);
    EXPECT_EQ(end.value1, size);
    EXPECT_EQ(end.value2, size);
    EXPECT_EQ(downloader->GetState(), kStateFinished);
    EXPECT_EQ(downloader->GetErrorCode(), 0);
    EXPECT_TRUE(TargetBytes() == bytes_) << "event 5 on a file that differs from the package";
  } else {
    EXPECT_EQ(end.event, kEventFailed);
    EXPECT_EQ(downloader->GetState(), kStateFailed);
    EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(row.error))
        << downloader->GetErrorText();
    if (row.curlError >= 0) {
      EXPECT_EQ(downloader->GetCurlError(), row.curlError);
    }
    if (row.error == kGaveUp) {
      EXPECT_TRUE(IsFaulty(downloader->GetLastFailLink()));
    }
  }
  EXPECT_FALSE(downloader->IsDownloading());

  // What the records show.
  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  std::vector<MirrorRecord> used;
  downloader->GetUsedUrls(used);
  std::vector<MirrorRecord> all;
  downloader->GetAllUrlInfo(all);
  ASSERT_EQ(all.size(), kMaxMirrors);
  const std::vector<RangeItem> added = RangesFrom(snapshot, snapshot.initialRanges);
  std::vector<RangeItem> faultyRanges;
  for (int32_t id = 0; id < snapshot.initialRanges; ++id) {
    const RangeItem& range = snapshot.ranges.at(id);
    if (IsFaulty(range.url)) faultyRanges.push_back(range);
  }
  const bool healthyLeft = row.mirrors != Mirrors::kEveryMirror;
  switch (row.evidence) {
    case Evidence::kServed:
      for (size_t i = 0; i < faulty_.size(); ++i) {
        std::vector<UrlSizeRecord> sizes;
        downloader->GetUrlSizes(sizes);
        ASSERT_EQ(sizes.size(), used.size());
        EXPECT_GT(sizes[i].kilobytes, 0) << "mirror " << i << " served nothing";
      }
      break;
    case Evidence::kLeftOut:
      for (size_t i = 0; i < faulty_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(all[i].pingOk);
        const int64_t reported = row.reported == kFileSize ? size : row.reported;
        if (row.reported == kNotFileSize) {
          EXPECT_NE(all[i].reportedSize, size);
        } else {
          EXPECT_EQ(all[i].reportedSize, reported);
        }
        EXPECT_EQ(all[i].enabled, reported == size) << "size consistent";
        if (reported == size) {
          EXPECT_FALSE(all[i].notFull);
        }
        for (const MirrorRecord& mirror : used) EXPECT_NE(mirror.url, urls_[i]);
      }
      EXPECT_EQ(used.size(), healthyLeft ? 2u : 0u);
      if (!healthyLeft) {
        // The run failed before the target was opened.
        EXPECT_EQ(snapshot.ranges.size(), 0u);
        EXPECT_FALSE(std::filesystem::exists(target_));
      }
      break;
    case Evidence::kRefused:
      ASSERT_FALSE(faultyRanges.empty());
      for (const RangeItem& range : faultyRanges) {
        EXPECT_EQ(range.pos, range.start) << "range " << range.id << " wrote a wrong answer";
        EXPECT_NE(range.status, E_Status_Runing) << range.id;
      }
      ASSERT_EQ(used.size(), healthyLeft ? 3u : faulty_.size());
      for (size_t i = 0; i < used.size(); ++i) {
        SCOPED_TRACE(i);
        if (IsFaulty(used[i].url)) {
          EXPECT_NE(used[i].rangeFault.find(row.reason), std::string::npos) << used[i].rangeFault;
        } else {
          EXPECT_TRUE(used[i].rangeFault.empty()) << used[i].rangeFault;
        }
        EXPECT_EQ(all[i].rangeFault, used[i].rangeFault);
      }
      EXPECT_FALSE(LogCapture::With("Download_RangeAnswer").empty());
      if (healthyLeft) {
        EXPECT_FALSE(added.empty());
        for (const RangeItem& range : added) EXPECT_FALSE(IsFaulty(range.url)) << range.id;
      }
      break;
    case Evidence::kTakenOver:
      ASSERT_FALSE(faultyRanges.empty());
      for (const RangeItem& range : faultyRanges) {
        SCOPED_TRACE(range.id);
        EXPECT_EQ(range.pos - range.start, row.wrote);
        EXPECT_NE(range.status, E_Status_Runing);
        if (!healthyLeft) continue;
        bool taken = false;
        for (const RangeItem& other : added) {
          taken = taken || (!IsFaulty(other.url) && other.start <= range.pos &&
                            range.pos <= other.end && other.pos > range.pos);
        }
        EXPECT_TRUE(taken) << "no healthy mirror fetched byte " << range.pos;
      }
      break;
    case Evidence::kRepaired: {
      // Repair ranges start at the bad block's first byte.
      const int64_t block = 1048576;
      std::vector<RangeItem> repairs;
      for (const RangeItem& range : added) {
        if (range.start == block) repairs.push_back(range);
      }
      ASSERT_FALSE(repairs.empty()) << "block 1 was not fetched again";
      // One repair when the block is first found bad while ranges still run,
      // then at most one per verification pass.
      EXPECT_LE(repairs.size(), static_cast<size_t>(kMaxRepairPasses) + 1);
      const std::string link = downloader->GetRepairLink();
      EXPECT_EQ(link, repairs.back().url);
      if (row.mirrors == Mirrors::kListed) {
        // Which mirror's bytes block 1 holds in the end is not one range's:
        // a slow healthy repair may be moved on or split. The verified file
        // (above) is the evidence that the corrupting mirror's bytes went.
      } else {
        EXPECT_EQ(IsFaulty(link), !healthyLeft) << link;
      }
      break;
    }
  }

  // No range asked a mirror the survey left out.
  downloader.reset();
  if (row.evidence == Evidence::kLeftOut) {
    for (size_t i = 0; i < faulty_.size(); ++i) EXPECT_TRUE(Gets(i).empty()) << i;
  }
  // The faulty mirror's log shows the fault (a connection is logged once it
  // has ended, which for a held one is when the engine let it go).
  if (*row.logEnd != '\0') {
    const std::vector<LoggedRequest> requests = mirrors_[0]->WaitForRequests(1);
    bool seen = false;
    for (const LoggedRequest& request : requests) seen = seen || request.end == row.logEnd;
    EXPECT_TRUE(seen) << "no request of the faulty mirror ended " << row.logEnd;
    if (std::string(row.logEnd) == "tls-failed" || std::string(row.logEnd) == "silent") {
      for (const LoggedRequest& r : requests) EXPECT_EQ(r.status, 0) << r.method << " answered";
    }
  }

  // A later run takes the target as complete exactly when this one verified it.
  const Event later = LaterRun();
  if (row.verified) {
    EXPECT_EQ(later.event, kEventFinished);
    EXPECT_EQ(later.value1, 0);
    EXPECT_EQ(later.value2, 1);
  } else {
    EXPECT_EQ(later.event, kEventFailed) << "a later run took the failed run's target as complete";
    EXPECT_FALSE(TargetBytes() == bytes_);
  }
}

INSTANTIATE_TEST_SUITE_P(EngineMirrorFaults, EngineFaultMatrix, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

// Two mirrors that each delivered a whole range and then died while their
// other range ran: every range moved to either fails at once, and the
// finished ranges' speeds rank mirrors that are gone. The run waits for the
// network (here 5 s instead of a minute: the wait itself is the next test's)
// and then fails with the dispatcher's code (16), having added no more than
// a continuation per failed range.
TEST_F(EngineTest, MirrorsThatDieAfterDeliveringARangeEndTheRun) {
  MakePackage(kPackageSize);
  // The first answer of each mirror stays silent after its headers: that
  // range is still running when the mirror dies; the other one finishes.
  const std::vector<std::string> firstAnswerHangs{"--faulty-gets", "1", "--stall-after", "0"};
  ASSERT_TRUE(StartMirrors({{firstAnswerHangs}, {firstAnswerHangs}}));
  std::mutex lock;
  std::condition_variable changed;
  std::set<std::string> delivered;
  auto downloader = NewDownloader(5000);
  downloader->SetCallback([&](int32_t event, intptr_t value1, intptr_t value2) {
    if (event == kEventRangeEnded && value2 != 0) {
      // Sent under the download lock: the range may be read here.
      const RangeItem& range = *reinterpret_cast<const RangeItem*>(value2);
      if (range.status == E_Status_Succeed) {
        std::lock_guard<std::mutex> hold(lock);
        delivered.insert(range.url);
        changed.notify_all();
      }
    }
    (void)value1;
    return events_.Callback()(event, value1, value2);
  });
  const std::string descriptor = Descriptor(urls_);
  ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, kHangGuard, [&] { return delivered.size() == 2; }))
        << "each mirror should have delivered a range";
  }
  // The ranges as the mirrors die (a finished range may split a running one
  // at any moment until then).
  for (auto& mirror : mirrors_) mirror->Stop(SIGKILL);
  ProgressSnapshot atDeath;
  downloader->GetProgress(atDeath);

  Event end{0, 0, 0};
  ASSERT_TRUE(events_.WaitForEnd(end, kHangGuard)) << "no event 4 or 5: the run hangs";
  EXPECT_EQ(end.event, kEventFailed);
  // The dispatcher's code: 16, or 19 when a verification pass had meanwhile
  // scheduled the fetch of blocks the dead ranges left short (it does when
  // the file has its full length, which depends on which range of each
  // mirror hung).
  const int32_t error = downloader->GetErrorCode();
  EXPECT_TRUE(error == static_cast<int32_t>(DownloadError::DispatchFailError) ||
              error == static_cast<int32_t>(DownloadError::RepairFailError))
      << downloader->GetErrorText();
  EXPECT_FALSE(downloader->IsDownloading());
  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  // Once the mirrors are gone, at most one pass adds ranges: a continuation
  // for each range that died and a split piece for each finished one. None
  // of them could write a byte.
  const int32_t before = static_cast<int32_t>(atDeath.ranges.size());
  EXPECT_LE(snapshot.ranges.size() - atDeath.ranges.size(),
            static_cast<size_t>(snapshot.initialRanges));
  for (const RangeItem& range : RangesFrom(snapshot, before))
    EXPECT_EQ(range.pos, range.start) << "range " << range.id << " on a dead mirror wrote";
}

// Every mirror goes off the network in the middle of the download (its
// process killed: open connections are reset, new ones refused) and comes
// back on the same address and port after `off`, or stays off until the run
// has ended.
class EngineOutageTest : public EngineTest {
 protected:
  struct Outcome {
    Event end{0, 0, 0};
    bool sawWait = false;      // the progress said the run waits for the network
    bool heldProgress = true;  // and its byte count stayed while it did
    double seconds = 0;        // from the mirrors going off to the end
  };

  Outcome RunWithOutage(std::chrono::seconds off, bool backBeforeEnd) {
    MakePackage(kPackageSize);
    // About 3 s for the whole package: long enough to go off in the middle.
    const std::vector<std::string> paced{"--throttle", "250000"};
    EXPECT_TRUE(StartMirrors({{paced}, {paced}}));
    Outcome outcome;
    auto downloader = NewDownloader();
    const std::string descriptor = Descriptor(urls_);
    EXPECT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    // Off once a quarter of the file is there.
    ProgressSnapshot snapshot;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      downloader->GetProgress(snapshot);
      if (snapshot.bytesWritten >= kPackageSize / 4) break;
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(snapshot.bytesWritten, kPackageSize / 4) << "the download did not get going";
    std::vector<uint16_t> ports;
    for (auto& mirror : mirrors_) {
      ports.push_back(mirror->Port());
      mirror->Stop(SIGKILL);
    }
    const auto wentOff = std::chrono::steady_clock::now();
    uint64_t heldAt = 0;
    bool back = false;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (!back && backBeforeEnd && now - wentOff >= off) {
        for (size_t i = 0; i < mirrors_.size(); ++i) {
          std::vector<std::string> args{
              "--file",     package_,       "--bind", "127.0.0." + std::to_string(10 + i),
              "--url-path", UrlPath(false), "--port", std::to_string(ports[i])};
          args.insert(args.end(), paced.begin(), paced.end());
          mirrors_[i] = std::make_unique<MirrorProcess>(args);
          EXPECT_TRUE(mirrors_[i]->IsRunning()) << mirrors_[i]->Error();
        }
        back = true;
      }
      if (events_.WaitForEnd(outcome.end, 100ms)) break;
      if (now - wentOff > kHangGuard + off) {
        ADD_FAILURE() << "no event 4 or 5: the run hangs";
        break;
      }
      downloader->GetProgress(snapshot);
      if (snapshot.waitingForNetwork) {
        if (!outcome.sawWait) heldAt = snapshot.bytesWritten;
        outcome.heldProgress = outcome.heldProgress && snapshot.bytesWritten == heldAt;
        outcome.sawWait = true;
      }
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wentOff).count();
    std::printf(
        "outage of %lld s: event %d, error %d, transfer %d, %.2f s after the mirrors went off\n",
        static_cast<long long>(off.count()), static_cast<int>(outcome.end.event),
        downloader->GetErrorCode(), downloader->GetCurlError(), outcome.seconds);
    failLink_ = downloader->GetLastFailLink();
    error_ = downloader->GetErrorCode();
    curlError_ = downloader->GetCurlError();
    return outcome;
  }

  std::string failLink_;
  int32_t error_ = 0;
  int32_t curlError_ = 0;
};

TEST_F(EngineOutageTest, EveryMirrorOffForTenSecondsTheRunGoesOnAndVerifies) {
  LogCapture log;
  const Outcome outcome = RunWithOutage(10s, true);
  ASSERT_EQ(outcome.end.event, kEventFinished);
  EXPECT_EQ(error_, 0);
  EXPECT_TRUE(TargetBytes() == bytes_);
  EXPECT_TRUE(outcome.sawWait) << "the progress never said the run waits for the network";
  EXPECT_TRUE(outcome.heldProgress) << "the byte count moved while the run waited";
  EXPECT_GE(outcome.seconds, 10.0);
  EXPECT_EQ(LogCapture::With("the run waits for the network").size(), 1u);
  EXPECT_EQ(LogCapture::With("; the ranges go on").size(), 1u);
  EXPECT_TRUE(LogCapture::With("Download_WaitForNetwork : no mirror answered").empty());
}

TEST_F(EngineOutageTest, EveryMirrorOffForSeventySecondsTheRunFailsAsBefore) {
  LogCapture log;
  const Outcome outcome = RunWithOutage(70s, false);
  ASSERT_EQ(outcome.end.event, kEventFailed);
  // The code of a failed range with no mirror left, and its transfer's
  // result (a reset or refused connection).
  EXPECT_EQ(error_, static_cast<int32_t>(kGaveUp));
  EXPECT_TRUE(IsNetworkFailure(curlError_)) << curlError_;
  EXPECT_NE(std::find(urls_.begin(), urls_.end(), failLink_), urls_.end()) << failLink_;
  EXPECT_TRUE(outcome.sawWait);
  // A minute of waiting, no more than a question and a pass longer.
  EXPECT_GE(outcome.seconds, 60.0);
  EXPECT_LT(outcome.seconds, 70.0);
  EXPECT_EQ(LogCapture::With("Download_WaitForNetwork : no mirror answered").size(), 1u);
  EXPECT_FALSE(TargetBytes() == bytes_);
}

}  // namespace
}  // namespace engine_test
