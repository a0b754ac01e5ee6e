#include "ui/shadow_picture.h"

#include <gtest/gtest.h>

namespace {

TEST(ShadowAlphaTest, SolidCoreThenLinearFallToTheReach) {
  struct Case {
    int size, sharpness, darkness;
    double distance, alpha;
  };
  const Case cases[] = {
      // The defaults: no solid core, falling over 31 steps.
      {30, 30, 30, 0, 30},
      {30, 30, 30, 15.5, 15},
      {30, 30, 30, 30, 30.0 / 31},
      {30, 30, 30, 30.5, 0},
      {30, 30, 30, 100, 0},
      // A solid core of size - sharpness.
      {40, 10, 200, 0, 200},
      {40, 10, 200, 29.9, 200},
      {40, 10, 200, 30, 200},
      {40, 10, 200, 35, 200 * (1 - 5.0 / 11)},
      {40, 10, 200, 40, 200 * (1 - 10.0 / 11)},
      {40, 10, 200, 40.01, 0},
      // Sharper than large: the fall reaches to the sharpness.
      {10, 30, 90, 30, 90 * (1 - 30.0 / 31)},
      {10, 30, 90, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << "/" << c.sharpness << " at " << c.distance);
    ShadowParams p;
    p.size = c.size;
    p.sharpness = c.sharpness;
    p.darkness = c.darkness;
    EXPECT_NEAR(ShadowAlpha(c.distance, p), c.alpha, 1e-9);
  }
}

TEST(ShadowPictureTest, WindowRectangleGrowsBySizeAndMovesByTheOffsets) {
  ShadowParams p;
  p.xOffset = 3;
  p.yOffset = -2;
  EXPECT_EQ(ShadowWindowRect(SkinRect{100, 200, 722, 605}, p), (SkinRect{73, 168, 755, 633}));
}

TEST(ShadowPictureTest, PremultipliedPixelsClearInsideFadingOutside) {
  const ShadowParams p;  // darkness 30, size 30, colour (50, 50, 50)
  const std::vector<uint32_t> px = RenderShadow(10, 10, {}, p);
  ASSERT_EQ(px.size(), 70u * 70u);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 70 + x]; };
  EXPECT_EQ(at(35, 35), 0u) << "inside the owner";
  EXPECT_EQ(at(30, 30), 0u);
  // One pixel left of the owner: alpha (1 - 1/31) x 30 = 29, colour 50 x 29 / 255 = 5.
  EXPECT_EQ(at(29, 35), (29u << 24) | (5u << 16) | (5u << 8) | 5u);
  // Alpha falls with the distance along a row.
  for (int x = 1; x < 29; ++x) EXPECT_LE(at(x, 35) >> 24, at(x + 1, 35) >> 24) << x;
  EXPECT_EQ(at(0, 0), 0u) << "the corner lies beyond the reach";
  EXPECT_EQ(at(0, 35) >> 24, 0u) << "distance 30: alpha 0.97 truncates to 0";
}

TEST(ShadowPictureTest, RegionOutlineShapesTheShadow) {
  const ShadowParams p;
  // An L-shaped owner: the top-right quarter is outside its region.
  const std::vector<SkinRect> region{{0, 0, 10, 20}, {10, 10, 20, 20}};
  const std::vector<uint32_t> px = RenderShadow(20, 20, region, p);
  auto alpha = [&](int x, int y) { return px[static_cast<size_t>(y + 30) * 80 + x + 30] >> 24; };
  EXPECT_EQ(alpha(5, 5), 0u);
  EXPECT_EQ(alpha(15, 15), 0u);
  EXPECT_GT(alpha(15, 5), 0u) << "the notch of the L is shadowed";
}

}  // namespace
