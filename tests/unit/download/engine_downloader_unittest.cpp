// The downloader's interface without a network: factory, callback,
// queries of an idle instance and descriptors that fail to load.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "download/downloader_curl.h"
#include "download/error_codes.h"

namespace {

TEST(EngineDownloaderTest, FactoryMakesAnIdleDownloader) {
  // A null out-pointer is refused rather than written through.
  EXPECT_FALSE(CreateDownloader(nullptr));
  IDownloader* raw = nullptr;
  ASSERT_TRUE(CreateDownloader(&raw));
  // The caller owns the instance it gets back, and unique_ptr deletes it.
  std::unique_ptr<IDownloader> downloader(raw);
  EXPECT_FALSE(downloader->IsDownloading());
  EXPECT_EQ(downloader->GetState(), kStateIdle);
  // An idle instance reports the name of code 0.
  EXPECT_EQ(downloader->GetErrorText(), "NoError");
  ProgressSnapshot snapshot;
  EXPECT_EQ(downloader->GetProgress(snapshot), kS_OK);
  EXPECT_TRUE(snapshot.ranges.empty());
  // An empty callback is refused with kE_POINTER.
  EXPECT_EQ(downloader->SetCallback(DownloadCallback()), kE_POINTER);
  // Stop on an instance that never started succeeds and leaves it idle.
  EXPECT_EQ(downloader->Stop(), kS_OK);
  EXPECT_FALSE(downloader->IsDownloading());
}

TEST(EngineDownloaderTest, DescriptorsThatDoNotLoadFailWithEvent4) {
  const struct {
    const char* name;
    const char* text;
    HResult result;
    DownloadError error;
  } cases[] = {
      {"null text", nullptr, kE_FAIL, DownloadError::NoError},
      {"not XML", "<<<", kE_INVALIDARG, DownloadError::ConfigLoadError},
      {"no version", "<download size=\"1\"/>", kE_ABORT, DownloadError::ConfigLoadVersionError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloaderCurl downloader;
    std::vector<std::vector<intptr_t>> events;
    downloader.SetCallback([&events](int32_t event, intptr_t value1, intptr_t value2) {
      events.push_back({event, value1, value2});
      return 0;
    });
    // Run on this thread: the result and the event are there on return.
    EXPECT_EQ(downloader.LoadDescriptorText(c.text, c.text ? std::strlen(c.text) : 0), c.result);
    // Null text leaves the error code at NoError, while text that fails to parse or has no version
    // records its DownloadError.
    EXPECT_EQ(downloader.GetErrorCode(), static_cast<int32_t>(c.error));
    EXPECT_EQ(downloader.GetState(), kStateFailed);
    EXPECT_FALSE(downloader.IsDownloading());
    // Whatever the cause, exactly one kEventFailed arrives, with both values zero.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<intptr_t>{kEventFailed, 0, 0}));
  }
}

}  // namespace
