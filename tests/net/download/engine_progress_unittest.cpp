// The progress the engine publishes while its workers write: every snapshot
// a reader takes is one picture, its byte count what its rows hold
// (ThreadSanitizer watches the hand-over in the tsan run).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "net/download/engine_fixture.h"

namespace engine_test {
namespace {

// Four blocks: long enough at the mirrors' pace for a reader to see it
// under way many times.
constexpr size_t kPackageSize = 4 * 1048576;

// The bytes the rows say their ranges wrote.
uint64_t RowBytes(const ProgressSnapshot& snapshot) {
  uint64_t bytes = 0;
  for (const auto& entry : snapshot.ranges) {
    const RangeItem& range = entry.second;
    if (range.pos > range.start) bytes += static_cast<uint64_t>(range.pos - range.start);
  }
  return bytes;
}

TEST_F(EngineTest, AReaderSeesAsManyBytesAsTheRowsHoldWhileTheWorkersWrite) {
  MakePackage(kPackageSize);
  const std::vector<std::string> paced{"--throttle", "1000000"};
  ASSERT_TRUE(StartMirrors({{paced}, {paced}}));
  auto downloader = NewDownloader();

  std::atomic<bool> ended{false};
  size_t underWay = 0;
  size_t torn = 0;
  std::string firstTorn;
  std::thread reader([&] {
    while (!ended) {
      const std::shared_ptr<const ProgressSnapshot> snapshot = downloader->Progress();
      const uint64_t rows = RowBytes(*snapshot);
      if (rows != snapshot->bytesWritten) {
        if (torn++ == 0)
          firstTorn =
              std::to_string(snapshot->bytesWritten) + " bytes, rows " + std::to_string(rows);
      }
      if (snapshot->bytesWritten > 0 && snapshot->bytesWritten < snapshot->fileSize) ++underWay;
      std::this_thread::yield();
    }
  });
  const Event end = Run(*downloader, Descriptor(urls_));
  ended = true;
  reader.join();

  EXPECT_EQ(end.event, kEventFinished);
  EXPECT_EQ(torn, 0u) << "first torn snapshot: " << firstTorn;
  EXPECT_GT(underWay, 0u) << "the reader never saw the download under way";
  // The run's end is published with it: every byte, in the rows.
  const std::shared_ptr<const ProgressSnapshot> last = downloader->Progress();
  EXPECT_EQ(last->fileSize, kPackageSize);
  EXPECT_EQ(last->bytesWritten, kPackageSize);
  EXPECT_EQ(RowBytes(*last), kPackageSize);
}

}  // namespace
}  // namespace engine_test
