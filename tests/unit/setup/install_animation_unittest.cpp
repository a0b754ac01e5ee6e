// The installation page's ripple: rings by time, their colours by distance,
// and the circle that reveals the background with the progress.
#include "setup/install_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

TEST(DistanceMap, HoldsEachPixelsDistanceFromTheCentre) {
  const std::vector<double> map = DistanceMap(5, 5, 1, 4);
  ASSERT_EQ(map.size(), 25u);
  EXPECT_DOUBLE_EQ(map[4 * 5 + 1], 0.0);
  EXPECT_DOUBLE_EQ(map[0 * 5 + 4], 5.0);  // (4, 0): 3 across, 4 up
  EXPECT_DOUBLE_EQ(map[4 * 5 + 0], 1.0);
}

TEST(RippleAnimation, RingsAreBornEvery700MsGrowAndFadeOutAfterFiveSeconds) {
  RippleAnimation ripple(10, 10, 5, 9);
  struct Step {
    uint32_t now;
    size_t rings;
    double oldestRadius, oldestStrength;
    uint32_t newestBirth;
  } steps[] = {
      // The first frame: a whole ring life at once, one ring per 700 ms, the
      // oldest 4.9 s old and nearly faded.
      {0, 8, 872.2, 0.0025, 0},
      {99, 8, 889.822, 0.000025, 0},
      {100, 7, 765.4, 0.0175, 0},      // the oldest is gone (5 s old)
      {699, 7, 872.022, 0.002525, 0},  // the newest is not more than 699 ms old
      {700, 8, 872.2, 0.0025, 700},    // a new ring
      {4000, 4, 836.6, 0.0075, 4000},  // the oldest fades over its last 2 s
      // A pause longer than a ring life left no ring: a whole life again.
      {20000, 8, 872.2, 0.0025, 20000},
  };
  for (const Step& s : steps) {
    ripple.UpdateRings(s.now);
    ASSERT_EQ(ripple.Rings().size(), s.rings) << s.now;
    EXPECT_NEAR(ripple.Rings().front().radius, s.oldestRadius, 1e-9) << s.now;
    EXPECT_NEAR(ripple.Rings().front().strength, s.oldestStrength, 1e-9) << s.now;
    EXPECT_EQ(ripple.Rings().back().birth, s.newestBirth) << s.now;
  }
}

TEST(RippleAnimation, ColoursByDistanceDarkenRingByRingTowardsGrey) {
  RippleAnimation ripple(10, 10, 5, 9);
  ripple.UpdateRings(0);
  ripple.UpdateRings(1000);
  ripple.UpdateRings(1500);
  ripple.BuildLookup();
  // Rings of 4300, 3600, 2900, 2200, 1500 and 500 ms: radii 765, 640, 516,
  // 391, 267 and 89, strengths 0.0175, 0.035 and 0.05 for the rest.
  ASSERT_EQ(ripple.Rings().size(), 6u);
  const std::vector<uint32_t>& lookup = ripple.Lookup();
  ASSERT_EQ(lookup.size(), 1024u);
  // 255 -> 253.22 -> 249.71 -> 244.87 -> 240.28 -> 235.91 -> 231.77, ring by
  // ring from the oldest; 227.83 inside the youngest; each entry from a
  // ring's radius up to the next larger one takes the colour after that
  // ring, as grey bytes in all four bytes.
  struct Entry {
    int distance;
    uint32_t colour;
  } entries[] = {
      {0, 0xE3E3E3E3u},    {88, 0xE3E3E3E3u},  {89, 0xE7E7E7E7u},  {266, 0xE7E7E7E7u},
      {267, 0xEBEBEBEBu},  {391, 0xF0F0F0F0u}, {516, 0xF4F4F4F4u}, {640, 0xF9F9F9F9u},
      {764, 0xF9F9F9F9u},  {765, 0xFFFFFFFFu},  // beyond the oldest ring: white
      {1023, 0xFFFFFFFFu},
  };
  for (const Entry& e : entries) EXPECT_EQ(lookup[e.distance], e.colour) << e.distance;
}

TEST(RippleAnimation, RingsCoverTheWholeSetupWindowFromTheFirstFrame) {
  // The setup window: 622 x 405 with C at (311, 355), R = 472. Beyond the
  // oldest ring the lookup is white; no pixel may lie there, neither at the
  // first frame nor while the rings of the first seconds spread.
  const int w = 622, h = 405;
  RippleAnimation ripple(w, h, w / 2, h - 50);
  const std::vector<uint32_t> background(static_cast<size_t>(w * h), 0x00112233u);
  std::vector<uint32_t> out;
  for (uint32_t now : {0u, 500u, 1500u, 2600u, 6000u}) {
    ripple.Draw(background, {}, 0, 0, 0, 0, 0, now, 1, out);
    ASSERT_EQ(out.size(), static_cast<size_t>(w * h));
    EXPECT_EQ(out[0], out[w - 1]) << now;  // the two top corners alike
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xFFFFFFFFu), 0) << now;
  }
}

// A 40 x 30 frame, C at (20, 25), R = 32; a 4 x 4 product picture at (2, 2)
// whose pixel (1, 1) is white.
struct Frame {
  std::vector<uint32_t> background = std::vector<uint32_t>(40 * 30, 0x00112233);
  std::vector<uint32_t> product = std::vector<uint32_t>(16, 0x00AA0000);
  std::vector<uint32_t> out;
  RippleAnimation ripple{40, 30, 20, 25};
  Frame() { product[1 * 4 + 1] = 0x00FFFFFF; }
  void Draw(int perMille, uint32_t now, int frames) {
    ripple.Draw(background, product, 4, 4, 2, 2, perMille, now, frames, out);
  }
  uint32_t At(int x, int y) const { return out[static_cast<size_t>(y * 40 + x)]; }
};

TEST(RippleAnimation, TheRevealGrowsAPixelPerFrameUpToTheProgress) {
  Frame f;
  EXPECT_EQ(f.ripple.CornerRadius(), 32);
  struct Step {
    int perMille, frames, reveal;
  } steps[] = {
      {0, 0, 0},        // nothing revealed yet
      {500, 5, 5},      // the progress allows 23; the frames only 5
      {500, 100, 23},   // (32 - 15) x 500 / 1000 + 15
      {1000, 100, 32},  // the whole progress: the corner radius
  };
  for (const Step& s : steps) {
    f.Draw(s.perMille, 100, s.frames);
    EXPECT_EQ(f.ripple.RevealRadius(), s.reveal) << s.perMille << " " << s.frames;
  }
}

TEST(RippleAnimation, InsideTheCircleTheBackgroundOutsideRingsAndTheProduct) {
  Frame f;
  f.Draw(0, 0, 0);
  // Nothing revealed: the whole frame lies between the ring born now and
  // the next (124.6), all in the colour after every ring, outside the
  // product, whose white pixel is skipped.
  EXPECT_EQ(f.At(39, 0), 0xE3E3E3E3u);
  EXPECT_EQ(f.At(2, 2), 0x00AA0000u);
  EXPECT_EQ(f.At(3, 3), 0xE3E3E3E3u);

  f.Draw(500, 1000, 100);  // reveal 23; the youngest rings of radius 0 and 178
  ASSERT_EQ(f.ripple.RevealRadius(), 23);
  EXPECT_EQ(f.ripple.Lookup()[25], 0xE4E4E4E4u);
  EXPECT_EQ(f.At(20, 10), 0x00112233u);  // distance 15: background
  EXPECT_EQ(f.At(20, 0), 0xE4E4E4E4u);   // distance 25: the ring colour
  EXPECT_EQ(f.At(4, 8), 0xE4E4E4E4u);    // 23.3: just outside
  EXPECT_EQ(f.At(2, 2), 0x00AA0000u);    // the product still shows
  // (0, 15) lies at 22.36, on the border: 0.36 of the ring colour over the
  // background, byte by byte.
  EXPECT_EQ(f.At(0, 15), 0x525D6873u);

  f.Draw(1000, 2000, 100);  // the circle passes the product's corner
  EXPECT_EQ(f.At(2, 2), 0x00112233u);
  EXPECT_EQ(f.At(20, 0), 0x00112233u);
}

// At twice the resolution (the window at 192 dpi) the same rings and reveal,
// in units of two pixels: each point shows what its design point shows.
TEST(RippleAnimation, AFrameAtTwiceTheResolutionShowsTheSameRings) {
  Frame design;
  const std::vector<uint32_t> background(80 * 60, 0x00112233);
  RippleAnimation ripple(80, 60, 40, 50, 2);
  std::vector<uint32_t> out;
  EXPECT_EQ(ripple.CornerRadius(), design.ripple.CornerRadius());
  for (uint32_t now : {0u, 1000u, 2000u}) {
    const int perMille = static_cast<int>(now / 2);
    design.Draw(perMille, now, 100);
    ripple.Draw(background, {}, 0, 0, 0, 0, perMille, now, 100, out);
    EXPECT_EQ(ripple.RevealRadius(), design.ripple.RevealRadius()) << now;
    for (auto [x, y] : {std::pair{20, 10}, {20, 0}, {4, 8}, {39, 0}, {30, 20}}) {
      EXPECT_EQ(out[static_cast<size_t>(2 * y * 80 + 2 * x)], design.At(x, y))
          << now << " at " << x << ", " << y;
    }
  }
}

TEST(DrawKeyed, SkipsTheKeyColourAndWhatFallsOutsideTheFrame) {
  const uint32_t K = 0x007E2342, A = 0x00112233, B = 0xFF445566;
  // A 3 x 2 picture: key pixels (one with an alpha byte set) are skipped.
  const std::vector<uint32_t> picture = {K, A, B, A, 0xFF7E2342u, K};
  struct Case {
    int left, top;
    std::vector<uint32_t> expected;  // the 4 x 2 frame, started as 0
  } cases[] = {
      {0, 0, {0, A, B, 0, A, 0, 0, 0}},
      {2, 1, {0, 0, 0, 0, 0, 0, 0, A}},    // clipped right and bottom
      {-1, -1, {0, 0, 0, 0, 0, 0, 0, 0}},  // only key pixels stay inside
      {-2, 0, {B, 0, 0, 0, 0, 0, 0, 0}},   // clipped left
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> frame(8, 0);
    DrawKeyed(picture, 3, 2, K, frame, 4, c.left, c.top);
    EXPECT_EQ(frame, c.expected) << c.left << "," << c.top;
  }
}

}  // namespace
