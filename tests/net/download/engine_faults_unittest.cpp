// Runs that must end however the mirrors or the disk misbehave: the only
// mirror ignoring Range and corrupting a byte, and a target that cannot be
// written. The mirror faults one by one are the fault matrix
// (engine_fault_matrix_unittest.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "system/install_log.h"

namespace engine_test {
namespace {

// 3 MiB: three blocks.
constexpr size_t kPackageSize = 3 * 1048576;

// Files this process writes may not grow past `bytes` while it lives (the
// kernel then refuses the write with EFBIG, as a full disk refuses it with
// ENOSPC); the signal that would end the process is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

// The only mirror ignores Range and corrupts a byte: nothing it sends may be
// written, there is no other mirror to move to, and the run ends (it used to
// wait for ever: its ranges ended failed yet full, verification found the bad
// block with no mirror to repair it from, and the dispatcher only marked the
// ranges complete).
TEST_F(EngineTest, ARunWithOnlyARangeIgnoringCorruptMirrorEnds) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{{"--ignore-range", "--corrupt", "1500000:1"}}}));
  auto downloader = NewDownloader();
  const std::string descriptor = Descriptor(urls_);
  ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
  Event end{0, 0, 0};
  ASSERT_TRUE(events_.WaitForEnd(end, 25s)) << "no event 4 or 5";
  EXPECT_EQ(end.event, kEventFailed);
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::DispatchFailError));
  EXPECT_EQ(downloader->GetLastFailLink(), urls_[0]);
  EXPECT_FALSE(downloader->IsDownloading());
  EXPECT_EQ(events_.Ends().size(), 1u);
}

// The target's file system refuses writes past 1 MiB: the run ends with
// event 4 and the disk's error code, the log blames the disk, and no range
// is moved to another mirror for it (it used to be, every 2 s, for ever).
TEST_F(EngineTest, AWriteErrorEndsTheRunWithoutMovingRanges) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}, {}}));
  LogCapture log;  // outlives the downloader, whose workers log until it ends
  auto downloader = NewDownloader();
  ProgressSnapshot snapshot;
  {
    FileSizeLimit limit(1048576);
    ASSERT_TRUE(limit.Active());
    const std::string descriptor = Descriptor(urls_);
    ASSERT_EQ(downloader->StartFromText(descriptor.c_str(), descriptor.size(), target_), kS_OK);
    Event end{0, 0, 0};
    ASSERT_TRUE(events_.WaitForEnd(end, 20s)) << "no event 4 or 5";
    EXPECT_EQ(end.event, kEventFailed);
    EXPECT_EQ(end.value2, static_cast<intptr_t>(kPackageSize));
    // Once the dispatcher has ended, nothing can move a range any more.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (LogCapture::With("Download_Dispatch Endding").empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(LogCapture::With("Download_Dispatch Endding").empty());
    downloader->GetProgress(snapshot);
  }
  EXPECT_EQ(downloader->GetErrorCode(), static_cast<int32_t>(DownloadError::DownloadExeError));
  EXPECT_EQ(downloader->GetState(), kStateFailed);
  EXPECT_EQ(snapshot.ranges.size(), static_cast<size_t>(snapshot.initialRanges))
      << "ranges were moved after the write error";
  EXPECT_FALSE(LogCapture::With("disk write failed").empty());
  EXPECT_TRUE(LogCapture::With("Download_Dispatch : download error fail").empty());
  EXPECT_EQ(events_.Ends().size(), 1u);
}

}  // namespace
}  // namespace engine_test
