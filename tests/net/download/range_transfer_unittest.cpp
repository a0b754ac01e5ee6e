// One range transfer against orvane-mirror, with a sink that records what it
// is handed: the bytes of the range asked for at their file offsets, and
// nothing of an answer that is not that range.
#include "download/range_transfer.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/download/engine_fixture.h"

namespace engine_test {
namespace {

// Perform returns this in two ways here: when the sink takes fewer bytes than it was handed, and
// when the transfer turns down an answer that is not the requested range.
constexpr int kWriteError = 23;      // CURLE_WRITE_ERROR
constexpr int kAbortedByCheck = 42;  // CURLE_ABORTED_BY_CALLBACK

// Keeps what it is handed, at most `room` bytes in all.
class RecordingSink : public IRangeSink {
 public:
  // A default `room` of SIZE_MAX puts no limit on what the sink takes. With `abort` true, every
  // call to ShouldAbortRange answers yes.
  explicit RecordingSink(size_t room = SIZE_MAX, bool abort = false) : room_(room), abort_(abort) {}
  size_t OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes) override {
    EXPECT_EQ(id, 7);
    // `room_ - received_.size()` cannot go below zero, because received_ grows by at most that
    // remainder. Example: room 50000, 49000 already kept, 16384 handed in: 1000 are taken and 1000
    // is returned, which is less than was handed.
    const size_t taken = std::min(bytes, room_ - received_.size());
    // A value of -1 means nothing has arrived yet, so the first call's offset becomes the base
    // that later calls are checked against.
    if (firstOffset_ < 0) firstOffset_ = offset;
    // Each call must start where the bytes kept so far end. A hole or an overlap in what the
    // transfer hands on shows up here.
    EXPECT_EQ(offset, firstOffset_ + static_cast<int64_t>(received_.size())) << "a gap";
    received_.append(data, taken);
    return taken;
  }
  void OnRangeFault(int32_t id, const std::string& fault) override {
    EXPECT_EQ(id, 7);
    faults_.push_back(fault);
  }
  bool ShouldAbortRange(int32_t) override { return abort_; }

  // These fields are public so the tests can read what the sink was given.
  int64_t firstOffset_ = -1;
  std::string received_;
  std::vector<std::string> faults_;

 private:
  const size_t room_;
  const bool abort_;
};

class EngineRangeTransferTest : public EngineTest {
 protected:
  // The id 7 matches what the sink expects. `first` and `last` are both inclusive: 1000 and 250999
  // are sent as "bytes=1000-250999", which is 250000 bytes. With `ranged` false, no Range header
  // is sent.
  RangeRequest Request(int64_t first, int64_t last, bool ranged = true) const {
    RangeRequest request;
    request.id = 7;
    request.url = urls_[0];
    request.first = first;
    request.last = last;
    request.ranged = ranged;
    return request;
  }
};

TEST_F(EngineRangeTransferTest, TheRangeAskedForIsHandedOnAtItsOffsets) {
  MakePackage(300000);
  ASSERT_TRUE(StartMirrors({{}}));
  RecordingSink sink;
  auto transfer = CreateCurlRangeTransfer(Request(1000, 250999), sink);
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->Perform(), 0);
  EXPECT_EQ(sink.firstOffset_, 1000);
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing two strings of a quarter
  // megabyte.
  EXPECT_TRUE(sink.received_ == bytes_.substr(1000, 250000));
  EXPECT_TRUE(sink.faults_.empty());
  // Gets(0) holds the requests that the first mirror received. One transfer must make exactly one
  // request.
  ASSERT_EQ(Gets(0).size(), 1u);
  EXPECT_EQ(Gets(0)[0].range, "bytes=1000-250999");
}

TEST_F(EngineRangeTransferTest, WithoutARangeHeaderTheFileComesFromItsFirstByte) {
  MakePackage(100000);
  ASSERT_TRUE(StartMirrors({{}}));
  RecordingSink sink;
  auto transfer = CreateCurlRangeTransfer(Request(0, 99999, false), sink);
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->Perform(), 0);
  EXPECT_EQ(sink.firstOffset_, 0);
  EXPECT_TRUE(sink.received_ == bytes_);
  // No range was asked for, so the mirror logged an empty Range header.
  EXPECT_EQ(Gets(0)[0].range, "");
}

TEST_F(EngineRangeTransferTest, AnAnswerThatIsNotTheRangeIsAFaultAndNothingOfItGoesOn) {
  const struct {
    const char* name;
    std::vector<std::string> fault;
    const char* reason;
  } cases[] = {
      {"range ignored", {"--ignore-range"}, "200"},
      {"another range", {"--shift-range", "1000"}, "Content-Range"},
  };
  MakePackage(300000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are emptied so that the case's mirror becomes the first one again, and urls_[0],
    // which Request reads, is its address.
    mirrors_.clear();
    urls_.clear();
    // This starts one mirror, given the case's fault arguments.
    ASSERT_TRUE(StartMirrors({{c.fault}}));
    RecordingSink sink;
    auto transfer = CreateCurlRangeTransfer(Request(5000, 104999), sink);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->Perform(), kWriteError);
    // None of the wrong answer may reach the sink, not even bytes it could have placed at their
    // true offsets.
    EXPECT_TRUE(sink.received_.empty());
    ASSERT_EQ(sink.faults_.size(), 1u);
    // The fault text must name the reason: the 200 status of a whole-file answer, or the
    // Content-Range of a shifted one.
    EXPECT_NE(sink.faults_[0].find(c.reason), std::string::npos) << sink.faults_[0];
  }
}

TEST_F(EngineRangeTransferTest, TheSinkEndsTheTransferByTakingLessOrByItsAbortCheck) {
  MakePackage(3000000);
  // At 2000000 bytes per second the 3000000-byte file takes about 1.5 s. That keeps the transfer
  // running long enough for the sink's limit or its abort check to end it first.
  ASSERT_TRUE(StartMirrors({{{"--throttle", "2000000"}}}));
  RecordingSink full(50000);
  auto transfer = CreateCurlRangeTransfer(Request(0, 2999999), full);
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->Perform(), kWriteError);
  // The sink kept exactly its room of 50000 bytes, starting at offset 0.
  EXPECT_TRUE(full.received_ == bytes_.substr(0, 50000));

  RecordingSink aborting(SIZE_MAX, true);
  transfer = CreateCurlRangeTransfer(Request(0, 2999999), aborting);
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->Perform(), kAbortedByCheck);
  // The abort ended the transfer before the whole file had arrived.
  EXPECT_LT(aborting.received_.size(), bytes_.size());
}

}  // namespace
}  // namespace engine_test
