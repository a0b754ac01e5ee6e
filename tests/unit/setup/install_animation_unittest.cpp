// The installation page's ripple: rings by time, their colours by distance,
// and the circle that reveals the background with the progress.
#include "setup/install_animation.h"

#include <gtest/gtest.h>

#include <cmath>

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
  } steps[] = {
      {0, 1, 0.0, 0.05},         // the first ring, born now
      {699, 1, 124.422, 0.05},   // the newest is not more than 699 ms old
      {700, 2, 124.6, 0.05},     // a second ring
      {4000, 3, 712.0, 0.025},   // the oldest fades over its last 2 s
      {5000, 3, 765.4, 0.0175},  // the first is gone (5 s old); a new one
  };
  for (const Step& s : steps) {
    ripple.UpdateRings(s.now);
    ASSERT_EQ(ripple.Rings().size(), s.rings) << s.now;
    EXPECT_NEAR(ripple.Rings().front().radius, s.oldestRadius, 1e-9) << s.now;
    EXPECT_NEAR(ripple.Rings().front().strength, s.oldestStrength, 1e-9) << s.now;
    EXPECT_EQ(ripple.Rings().back().birth, s.now == 699 ? 0u : s.now) << s.now;
  }
}

TEST(RippleAnimation, ColoursByDistanceDarkenRingByRingTowardsGrey) {
  RippleAnimation ripple(10, 10, 5, 9);
  ripple.UpdateRings(0);
  ripple.UpdateRings(1000);
  ripple.UpdateRings(1500);  // rings of 1500 and 500 ms: radii 267 and 89
  ripple.BuildLookup();
  const std::vector<uint32_t>& lookup = ripple.Lookup();
  ASSERT_EQ(lookup.size(), 1024u);
  // 255 -> 249.9 after the older ring, 245.05 after the younger, 240.45
  // inside the younger; grey bytes in all four bytes.
  EXPECT_EQ(lookup[0], 0xF0F0F0F0u);
  EXPECT_EQ(lookup[87], 0xF0F0F0F0u);
  EXPECT_EQ(lookup[90], 0xF5F5F5F5u);
  EXPECT_EQ(lookup[265], 0xF5F5F5F5u);
  EXPECT_EQ(lookup[268], 0xFFFFFFFFu);  // beyond the oldest ring: white
  EXPECT_EQ(lookup[1023], 0xFFFFFFFFu);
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
  // Nothing revealed: one ring born now, so everything is white outside the
  // product, whose white pixel is skipped.
  EXPECT_EQ(f.At(39, 0), 0xFFFFFFFFu);
  EXPECT_EQ(f.At(2, 2), 0x00AA0000u);
  EXPECT_EQ(f.At(3, 3), 0xFFFFFFFFu);

  f.Draw(500, 1000, 100);  // reveal 23; rings of radius 178 and 0
  ASSERT_EQ(f.ripple.RevealRadius(), 23);
  EXPECT_EQ(f.ripple.Lookup()[25], 0xF5F5F5F5u);
  EXPECT_EQ(f.At(20, 10), 0x00112233u);  // distance 15: background
  EXPECT_EQ(f.At(20, 0), 0xF5F5F5F5u);   // distance 25: the ring colour
  EXPECT_EQ(f.At(4, 8), 0xF5F5F5F5u);    // 23.3: just outside
  EXPECT_EQ(f.At(2, 2), 0x00AA0000u);    // the product still shows
  // (0, 15) lies at 22.36, on the border: 0.36 of the ring colour over the
  // background, byte by byte.
  EXPECT_EQ(f.At(0, 15), 0x58636E79u);

  f.Draw(1000, 2000, 100);  // the circle passes the product's corner
  EXPECT_EQ(f.At(2, 2), 0x00112233u);
  EXPECT_EQ(f.At(20, 0), 0x00112233u);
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
