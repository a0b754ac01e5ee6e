#include "ui/dpi_scale.h"

#include <gtest/gtest.h>

namespace {

constexpr int kDpis[] = {96, 120, 144, 168, 192, 240};

TEST(DpiScaleTest, DesignPixelsBecomeTheNearestDevicePixel) {
  struct Case {
    int dpi, design, device;
  };
  const Case cases[] = {{96, 622, 622},  {96, -7, -7},    {144, 622, 933},
                        {144, 405, 608}, {192, 405, 810}, {120, 622, 778},
                        {144, -3, -4},   {0, 405, 405},   {72, 405, 405}};
  for (const Case& c : cases) {
    EXPECT_EQ(DpiScale(c.dpi).ToDevice(c.design), c.device) << c.dpi << " dpi, " << c.design;
  }
  EXPECT_EQ(DpiScale(144).ToDevice(SkinRect{0, 0, 622, 405}), (SkinRect{0, 0, 933, 608}));
}

// A mouse position maps back to the design pixel whose device pixels hold
// it: hit tests at any scale find the control that is drawn there.
TEST(DpiScaleTest, EveryDevicePixelMapsBackToTheDesignPixelDrawnThere) {
  for (int dpi : kDpis) {
    const DpiScale scale(dpi);
    for (int v = -20; v < 700; ++v) {
      for (int d = scale.ToDevice(v); d < scale.ToDevice(v + 1); ++d) {
        ASSERT_EQ(scale.ToDesign(d), v) << dpi << " dpi, device " << d;
      }
    }
  }
}

// A text measured in device pixels and given the rounded-up design width has
// at least its device width wherever its box starts.
TEST(DpiScaleTest, AMeasuredWidthRoundedUpHoldsTheTextAtAnyPlace) {
  for (int dpi : kDpis) {
    const DpiScale scale(dpi);
    for (int width = 0; width < 400; ++width) {
      const int design = scale.ToDesignCeil(width);
      // Not wider than needed: one design pixel less no longer scales to it.
      if (design > 0) {
        ASSERT_LT(static_cast<long long>(design - 1) * dpi, 96LL * width) << dpi << " " << width;
      }
      for (int left = 0; left < 40; ++left) {
        ASSERT_GE(scale.ToDevice(left + design) - scale.ToDevice(left), width)
            << dpi << " dpi, width " << width << " at " << left;
      }
    }
  }
}

TEST(DpiScaleTest, ArtworkIsDrawnFromTheSmallestScaleAtLeastAsLarge) {
  struct Case {
    int dpi, percent;
  };
  const Case cases[] = {{96, 100}, {72, 100}, {97, 200}, {120, 200}, {144, 200}, {192, 200}};
  for (const Case& c : cases) EXPECT_EQ(DpiScale(c.dpi).ArtPercent(), c.percent) << c.dpi;
}

}  // namespace
