// The engine fetching a package from loopback mirrors: ranges, verification
// and repair, mirrors that misbehave during the transfer, and the checks
// before any transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <set>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"

namespace engine_test {
namespace {

// 5.5 MiB: six blocks, the last one half full.
constexpr size_t kPackageSize = 5 * 1048576 + 524288;

TEST_F(EngineTest, ThreeMirrorsFetchAVerifiedFileInSixRanges) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}, {}, {}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_EQ(end.value1, static_cast<intptr_t>(kPackageSize));
  EXPECT_EQ(end.value2, static_cast<intptr_t>(kPackageSize));
  EXPECT_EQ(downloader->GetState(), kStateFinished);
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_FALSE(downloader->IsDownloading());
  EXPECT_TRUE(TargetBytes() == bytes_) << "the target differs from the package";

  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  EXPECT_EQ(snapshot.initialRanges, 6);
  std::vector<MirrorRecord> used;
  downloader->GetUsedUrls(used);
  ASSERT_EQ(used.size(), 3u);
  // Range k is on used mirror k mod 3 and the ranges tile the file.
  const int64_t length = kPackageSize / 6;
  for (int32_t k = 0; k < 6; ++k) {
    const RangeItem& range = snapshot.ranges.at(k);
    EXPECT_EQ(range.url, used[k % 3].url) << k;
    EXPECT_EQ(range.start, k * length) << k;
    EXPECT_EQ(range.end, k == 5 ? static_cast<int64_t>(kPackageSize) - 1 : (k + 1) * length - 1);
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Gets(i).empty()) << "mirror " << i << " unused";

  // Progress never runs past the file size and ends at it; every range that
  // ended said so.
  intptr_t last = 0;
  std::set<intptr_t> ended;
  for (const Event& e : events_.Events()) {
    if (e.event == kEventProgress) {
      EXPECT_LE(e.value1, static_cast<intptr_t>(kPackageSize));
      EXPECT_EQ(e.value2, static_cast<intptr_t>(kPackageSize));
      last = e.value1;
    }
    if (e.event == kEventRangeEnded) ended.insert(e.value1);
  }
  EXPECT_EQ(last, static_cast<intptr_t>(kPackageSize));
  for (const auto& entry : snapshot.ranges) EXPECT_EQ(ended.count(entry.first), 1u) << entry.first;
  EXPECT_EQ(events_.Ends().size(), 1u);

  std::vector<UrlSizeRecord> sizes;
  downloader->GetUrlSizes(sizes);
  ASSERT_EQ(sizes.size(), 3u);
  int64_t kilobytes = 0;
  for (const UrlSizeRecord& size : sizes) kilobytes += size.kilobytes;
  EXPECT_NEAR(static_cast<double>(kilobytes), kPackageSize / 1024.0, 3.0);
}

struct CorruptCase {
  const char* name;
  int64_t corruptAt;  // a byte served flipped by mirror 0 on its first two GETs
  int64_t repairStart;
  int64_t repairEnd;
};

// A window asks for the progress while it paints; the writers hold the
// engine's lock while they write and send their progress events. Asked from
// another thread while a writer holds the lock (inside its event), the
// progress answers at once with the published copy.
TEST_F(EngineTest, ProgressAnswersWhileAWriterHoldsTheEngine) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}, {}}));
  auto downloader = NewDownloader();
  const DownloadCallback record = events_.Callback();
  std::atomic<bool> asked{false};
  std::future<ProgressSnapshot> answer;
  std::future_status whileHeld = std::future_status::deferred;
  ASSERT_EQ(downloader->SetCallback([&](int32_t event, intptr_t value1, intptr_t value2) {
    if (event == kEventProgress && !asked.exchange(true)) {
      answer = std::async(std::launch::async, [&downloader] {
        ProgressSnapshot snapshot;
        downloader->GetProgress(snapshot);
        return snapshot;
      });
      whileHeld = answer.wait_for(5s);
    }
    return record(event, value1, value2);
  }),
            kS_OK);
  const Event end = Run(*downloader, Descriptor(urls_));
  EXPECT_EQ(end.event, kEventFinished);
  ASSERT_TRUE(answer.valid());
  EXPECT_EQ(whileHeld, std::future_status::ready) << "the progress waited for the writer";
  const ProgressSnapshot snapshot = answer.get();
  EXPECT_EQ(snapshot.fileSize, kPackageSize);
  EXPECT_EQ(snapshot.initialRanges, 4);
  EXPECT_EQ(snapshot.ranges.size(), 4u);
}

TEST_F(EngineTest, ACorruptBlockIsFetchedAgainByOneRepairRange) {
  // Mirror 0 serves ranges 0 and 3; byte 3300000 lies in range 3 and block
  // 3, the last block starts at 5 MiB and lies in range 5 (mirror 2).
  const CorruptCase cases[] = {
      {"block 3", 3300000, 3 * 1048576, 4 * 1048576 - 1},
      {"last block", 5 * 1048576 + 1000, 5 * 1048576, kPackageSize - 1},
  };
  MakePackage(kPackageSize);
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The corrupting mirror is the one that serves the bad byte's range.
    const size_t bad = c.corruptAt < 5 * 1048576 ? 0 : 2;
    std::vector<MirrorSpec> specs(3);
    specs[bad].args = {"--corrupt", std::to_string(c.corruptAt) + ":1", "--faulty-gets", "2"};
    mirrors_.clear();
    urls_.clear();
    std::remove(target_.c_str());
    ASSERT_TRUE(StartMirrors(specs));
    EventRecorder events;
    DownloaderCurl downloader(ProbedNetwork(pingTimes_));
    downloader.SetCallback(events.Callback());
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader.StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end));

    EXPECT_EQ(end.event, kEventFinished);
    EXPECT_TRUE(TargetBytes() == bytes_);
    ProgressSnapshot snapshot;
    downloader.GetProgress(snapshot);
    // Exactly one repair range, over the bad block. A slow machine may
    // also have split a range that was still running when another
    // finished; a split piece never spans a whole block from its first
    // byte to its last, a repair always does.
    std::vector<RangeItem> repairs;
    for (const RangeItem& added : RangesFrom(snapshot, snapshot.initialRanges)) {
      const bool wholeBlock = added.start % static_cast<int64_t>(kDigestBlockSize) == 0 &&
                              (added.end + 1 == static_cast<int64_t>(kPackageSize) ||
                               (added.end + 1) % static_cast<int64_t>(kDigestBlockSize) == 0);
      if (wholeBlock) repairs.push_back(added);
    }
    ASSERT_EQ(repairs.size(), 1u) << "one repair range";
    EXPECT_EQ(repairs[0].start, c.repairStart);
    EXPECT_EQ(repairs[0].end, c.repairEnd);
    EXPECT_EQ(repairs[0].pos, c.repairEnd + 1);
    EXPECT_EQ(downloader.GetRepairLink(), repairs[0].url);
  }
}

TEST_F(EngineTest, ABadBlockIsFetchedAgainWhileOtherRangesStillRun) {
  MakePackage(kPackageSize);
  // Two mirrors, four ranges of 1441792 bytes: block 3 lies inside range 2
  // (mirror 0), which has written it, corrupted, after about 0.65 s. Mirror
  // 1 is slow: its ranges run for more than two seconds.
  ASSERT_TRUE(StartMirrors(
      {{{"--corrupt", "3500000:1", "--throttle", "2000000"}}, {{"--throttle", "600000"}}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  ASSERT_EQ(snapshot.initialRanges, 4);
  std::vector<RangeItem> repairs;
  for (const RangeItem& added : RangesFrom(snapshot, snapshot.initialRanges)) {
    if (added.start == 3 * 1048576 && added.end == 4 * 1048576 - 1) repairs.push_back(added);
  }
  ASSERT_EQ(repairs.size(), 1u) << "one repair range over block 3";
  EXPECT_EQ(repairs[0].url, urls_[1]);
  EXPECT_EQ(downloader->GetRepairLink(), urls_[1]);
  // It started as soon as the block was known bad, not after the last of
  // the first ranges had ended.
  uint32_t lastEnd = 0;
  for (int32_t id = 0; id < snapshot.initialRanges; ++id) {
    const RangeItem& range = snapshot.ranges.at(id);
    if (static_cast<int32_t>(range.endTick - repairs[0].createTick) > 0) lastEnd = range.endTick;
  }
  EXPECT_NE(lastEnd, 0u) << "the repair started after every first range had ended";
}

TEST_F(EngineTest, AFailedRangeContinuesOnAnotherMirrorFromItsPosition) {
  MakePackage(kPackageSize);
  // Mirror 0 drops every connection after 100000 bytes; mirror 1 is slow
  // enough to still be moving when the dispatcher first looks, so the
  // failed ranges are continued rather than repaired after the fact.
  ASSERT_TRUE(StartMirrors({{{"--close-after", "100000"}}, {{"--throttle", "400000"}}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  // Ranges 0 and 2 failed on mirror 0; each was continued on mirror 1 from
  // where it stopped, and replaced.
  for (int32_t failed : {0, 2}) {
    const RangeItem& range = snapshot.ranges.at(failed);
    EXPECT_EQ(range.status, E_Status_Replaced) << failed;
    EXPECT_EQ(range.pos - range.start, 100000) << failed;
    int continuations = 0;
    for (const RangeItem& added : RangesFrom(snapshot, snapshot.initialRanges)) {
      if (added.start == range.pos && added.url == urls_[1]) ++continuations;
    }
    EXPECT_EQ(continuations, 1) << failed;
  }
}

TEST_F(EngineTest, AStalledRangeIsTakenOverByAnotherRange) {
  MakePackage(kPackageSize);
  // Mirror 0's first GET stops after 50000 bytes and holds the connection.
  ASSERT_TRUE(StartMirrors(
      {{{"--stall-after", "50000", "--faulty-gets", "1"}}, {{"--throttle", "600000"}}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  ProgressSnapshot snapshot;
  downloader->GetProgress(snapshot);
  // The stalled range no longer runs, and another range fetched its next
  // byte: a continuation, or a repair when it was the last transfer to end
  // (splits have usually taken its far part by then).
  int moved = 0;
  for (int32_t id : {0, 2}) {
    const RangeItem& range = snapshot.ranges.at(id);
    if (range.pos - range.start != 50000) continue;
    ++moved;
    EXPECT_NE(range.status, E_Status_Runing);
    bool taken = false;
    for (const RangeItem& added : RangesFrom(snapshot, snapshot.initialRanges)) {
      taken =
          taken || (added.start <= range.pos && range.pos <= added.end && added.pos > range.pos);
    }
    EXPECT_TRUE(taken) << "range " << id << " was not taken over";
  }
  EXPECT_EQ(moved, 1);
}

TEST_F(EngineTest, ACompleteFileOnDiskIsNotFetchedAgain) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}}));
  scratch_.WriteFile("target.bin", bytes_);
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_EQ(end.value1, 0);
  EXPECT_EQ(end.value2, 1);
  EXPECT_EQ(events_.Events().size(), 1u);
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::NoNeedDownload));
  EXPECT_EQ(downloader->GetState(), kStateFinished);
  downloader.reset();
  EXPECT_TRUE(mirrors_[0]->Requests().empty()) << "the mirror was asked something";
}

TEST_F(EngineTest, AnIncompleteFileOnDiskIsRewritten) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}}));
  scratch_.WriteFile("target.bin", bytes_.substr(0, 1000) + std::string(kPackageSize, 'x'));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));
  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_TRUE(TargetBytes() == bytes_);
}

// The verified target is handed over still held: whatever is done to its
// name afterwards (renamed, deleted, another file put in its place), the
// handle reads the verified bytes; it is handed over once, and a run that
// found it complete on disk hands it over the same way.
TEST_F(EngineTest, TheVerifiedTargetIsHandedOverHeld) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}}));
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "complete on disk" : "downloaded");
    if (present) scratch_.WriteFile("target.bin", bytes_);
    EventRecorder events;
    auto downloader = NewDownloader();
    ASSERT_EQ(downloader->SetCallback(events.Callback()), kS_OK);
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end));
    ASSERT_EQ(end.event, kEventFinished);
    EXPECT_EQ(end.value2 == 1 && end.value1 == 0, present);
    std::unique_ptr<IReadAtSource> held = downloader->TakeVerifiedFile();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(downloader->TakeVerifiedFile(), nullptr) << "handed over twice";
    downloader.reset();

    std::rename(target_.c_str(), (target_ + ".away").c_str());
    scratch_.WriteFile("target.bin", std::string(kPackageSize, 'x'));
    std::remove((target_ + ".away").c_str());
    std::string read(kPackageSize, '\0');
    ASSERT_EQ(held->Size(), kPackageSize);
    ASSERT_TRUE(held->ReadAt(0, &read[0], read.size()));
    EXPECT_TRUE(read == bytes_);
    held.reset();
    std::remove(target_.c_str());
  }
}

// A failed run hands nothing over.
TEST_F(EngineTest, AFailedRunHandsNothingOver) {
  MakePackage(300000);
  ASSERT_TRUE(StartMirrors({MirrorSpec{{"--status", "404"}, false, -1}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));
  EXPECT_EQ(end.event, kEventFailed);
  EXPECT_EQ(downloader->TakeVerifiedFile(), nullptr);
}

struct DescriptorCase {
  const char* name;
  std::string text;
  DownloadError error;
};

TEST_F(EngineTest, DescriptorsTheEngineCannotUseFailBeforeAnyRequest) {
  MakePackage(300000);
  ASSERT_TRUE(StartMirrors({{}}));
  const DescriptorCase cases[] = {
      {"version 2", Descriptor(urls_, 2), DownloadError::NeedUpdateDownload},
      {"not XML", "<download version=", DownloadError::ConfigLoadError},
      {"no size", "<download version=\"1\"><url size=\"0\"/></download>",
       DownloadError::ConfigLoadFileSizeError},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventRecorder events;
    DownloaderCurl downloader(ProbedNetwork({}));
    downloader.SetCallback(events.Callback());
    ASSERT_EQ(downloader.StartFromText(c.text.c_str(), c.text.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events.WaitForEnd(end));
    EXPECT_EQ(end.event, kEventFailed);
    EXPECT_EQ(end.value1, 0);
    EXPECT_EQ(end.value2, 0);
    EXPECT_EQ(downloader.GetErrorCode(), static_cast<int32_t>(c.error));
    EXPECT_EQ(downloader.GetErrorText(), DownloadErrorName(c.error));
    EXPECT_EQ(downloader.GetState(), kStateFailed);
    EXPECT_FALSE(downloader.IsDownloading());
  }
  EXPECT_TRUE(mirrors_[0]->Requests().empty());
}

TEST_F(EngineTest, WrongDigestsInTheDescriptorEndTheRunAfterBoundedRepairs) {
  // Lower-case digests never match what the engine computes: every pass
  // finds every block bad. The run must still end, with a failure.
  MakePackage(2 * 1048576 + 100);
  ASSERT_TRUE(StartMirrors({{}, {}, {}}));
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_, 1, false));
  EXPECT_EQ(end.event, kEventFailed);
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::CheckHashError));
  EXPECT_EQ(end.value2, static_cast<intptr_t>(bytes_.size()));
  EXPECT_EQ(events_.Ends().size(), 1u);
}

}  // namespace
}  // namespace engine_test
