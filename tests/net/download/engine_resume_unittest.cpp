// A target left by an earlier run: its blocks are read back against the
// descriptor's digests, those that verify are kept, and only the others are
// asked of the mirrors, as the mirrors' own request logs show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"

namespace engine_test {
namespace {

constexpr int64_t kBlock = 1048576;
// Eight blocks, the last one short.
constexpr size_t kPackageSize = 7 * kBlock + 300000;

struct Span {
  int64_t first;
  int64_t last;
};

// "bytes=a-b" as a span; false for anything else.
bool ParseRange(const std::string& text, Span& span) {
  long long first = 0, last = 0;
  if (std::sscanf(text.c_str(), "bytes=%lld-%lld", &first, &last) != 2) return false;
  span = Span{first, last};
  return true;
}

class EngineResumeTest : public EngineTest {
 protected:
  // Every GET of the package on every mirror: the byte spans asked for and
  // the body bytes served.
  void Asked(std::vector<Span>& spans, int64_t& served) const {
    spans.clear();
    served = 0;
    for (size_t i = 0; i < mirrors_.size(); ++i) {
      for (const LoggedRequest& request : Gets(i)) {
        Span span{0, 0};
        EXPECT_TRUE(ParseRange(request.range, span)) << "a GET without a range: " << request.range;
        spans.push_back(span);
        served += static_cast<int64_t>(request.bytes);
      }
    }
  }
};

// Blocks 0, 1, 3, 5 and 6 hold the package's bytes; 2 and 7 are zeros (never
// written), 4 holds other bytes (a mirror's bad answer, or another
// package). Only 2, 4 and 7 are asked for, and the file verifies.
TEST_F(EngineResumeTest, OnlyZeroAndWrongBlocksOfAKeptTargetAreFetched) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{{"--throttle", "2000000"}}, {{"--throttle", "2000000"}}}));
  std::string kept = bytes_;
  const std::vector<bool> fetch = {false, false, true, false, true, false, false, true};
  auto blockOf = [&](size_t k) {
    const int64_t first = static_cast<int64_t>(k) * kBlock;
    return Span{first, std::min<int64_t>(first + kBlock, kPackageSize) - 1};
  };
  for (size_t k : {2u, 7u}) {
    const Span b = blockOf(k);
    std::fill(kept.begin() + b.first, kept.begin() + b.last + 1, '\0');
  }
  const Span four = blockOf(4);
  for (int64_t at = four.first; at <= four.last; at += 4096) kept[at] ^= 0x5A;
  scratch_.WriteFile("target.bin", kept);
  int64_t toFetch = 0;
  for (size_t k = 0; k < fetch.size(); ++k) {
    if (fetch[k]) toFetch += blockOf(k).last - blockOf(k).first + 1;
  }

  LogCapture log;
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));
  ASSERT_EQ(end.event, kEventFinished);
  EXPECT_EQ(end.value1, static_cast<intptr_t>(kPackageSize));
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_TRUE(TargetBytes() == bytes_) << "the resumed target differs from the package";
  EXPECT_EQ(LogCapture::With("Download_Resume : 5 of 8 blocks verified").size(), 1u);
  // The progress goes on from the kept blocks.
  for (const Event& e : events_.Events()) {
    if (e.event != kEventProgress) continue;
    EXPECT_GT(e.value1, static_cast<intptr_t>(kPackageSize) - toFetch);
    break;
  }
  std::unique_ptr<IReadAtSource> held = downloader->TakeVerifiedFile();
  EXPECT_NE(held, nullptr);
  held.reset();
  downloader.reset();

  std::vector<Span> spans;
  int64_t served = 0;
  Asked(spans, served);
  ASSERT_FALSE(spans.empty());
  for (const Span& span : spans) {
    for (size_t k = 0; k < fetch.size(); ++k) {
      const Span b = blockOf(k);
      if (fetch[k] || span.last < b.first || span.first > b.last) continue;
      ADD_FAILURE() << "kept block " << k << " was asked for: bytes " << span.first << "-"
                    << span.last;
    }
  }
  // Every missing byte came from a mirror; a split's running half may have
  // sent a little past its new end before it was cut.
  EXPECT_GE(served, toFetch);
  EXPECT_LE(served, toFetch + toFetch / 4);
}

// Ranges stopped inside blocks: block 1 written up to 400000 bytes in, block
// 3 from 600000 bytes in (a range that started there), block 5 as block 1
// but with other bytes (a stopped run of another package). Only the zero
// holes are asked for at first; block 5, kept on trust, fails its digest and
// is fetched whole. Nothing else is asked for, and the file verifies.
TEST_F(EngineResumeTest, BlocksWrittenInPartHaveOnlyTheirHolesFetched) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{{"--throttle", "2000000"}}, {{"--throttle", "2000000"}}}));
  std::string kept = bytes_;
  const std::vector<Span> holes = {{kBlock + 400000, 2 * kBlock - 1},
                                   {3 * kBlock, 3 * kBlock + 599999},
                                   {5 * kBlock + 400000, 6 * kBlock - 1}};
  for (const Span& hole : holes)
    std::fill(kept.begin() + hole.first, kept.begin() + hole.last + 1, '\0');
  for (int64_t at = 5 * kBlock; at < 5 * kBlock + 400000; at += 4096) kept[at] ^= 0x5A;
  scratch_.WriteFile("target.bin", kept);

  LogCapture log;
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));
  ASSERT_EQ(end.event, kEventFinished);
  EXPECT_EQ(downloader->GetErrorCode(), 0);
  EXPECT_TRUE(TargetBytes() == bytes_) << "the resumed target differs from the package";
  EXPECT_EQ(LogCapture::With("Download_Resume : 5 of 8 blocks verified").size(), 1u);
  downloader.reset();

  // What may be asked for: the holes, and block 5 again.
  std::vector<Span> allowed = holes;
  allowed.push_back(Span{5 * kBlock, 6 * kBlock - 1});
  std::vector<Span> spans;
  int64_t served = 0;
  Asked(spans, served);
  for (const Span& span : spans) {
    bool inside = false;
    for (const Span& a : allowed) inside = inside || (span.first >= a.first && span.last <= a.last);
    EXPECT_TRUE(inside) << "kept bytes were asked for: " << span.first << "-" << span.last;
  }
  int64_t holeBytes = 0;
  for (const Span& hole : holes) holeBytes += hole.last - hole.first + 1;
  EXPECT_GE(served, holeBytes + kBlock);
  EXPECT_LE(served, holeBytes + kBlock + kBlock / 4);
}

// A target of the package's size whose blocks are all another file's (a
// package of another descriptor) keeps nothing: the whole file is fetched.
TEST_F(EngineResumeTest, ATargetOfAnotherPackageIsFetchedWhole) {
  MakePackage(kPackageSize);
  ASSERT_TRUE(StartMirrors({{}}));
  scratch_.WriteFile("target.bin", PatternBytes(kPackageSize, 99));
  LogCapture log;
  auto downloader = NewDownloader();
  const Event end = Run(*downloader, Descriptor(urls_));
  ASSERT_EQ(end.event, kEventFinished);
  EXPECT_TRUE(TargetBytes() == bytes_);
  EXPECT_TRUE(LogCapture::With("Download_Resume").empty());
  downloader.reset();
  std::vector<Span> spans;
  int64_t served = 0;
  Asked(spans, served);
  EXPECT_GE(served, static_cast<int64_t>(kPackageSize));
}

}  // namespace
}  // namespace engine_test
