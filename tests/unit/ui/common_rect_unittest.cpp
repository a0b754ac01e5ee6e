/*
 * Checks CommonRect across a plain set, Grow and Shrink. Width and Height must always equal right
 * − left and bottom − top. Left and top are clamped at 0, and OriginX and OriginY stay 0.
 */
#include "ui/common_rect.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonRectTest, WidthAndHeightFollowEveryChange) {
  struct Case {
    const char* what;
    int grow;  // > 0 grow, < 0 shrink, 0 plain set
    SkinRect start;
    SkinRect expected;
  };
  // For example, growing {10,20,110,70} by 15 takes left to −5, which clamps to 0, and top to 5,
  // while right and bottom still grow to 125 and 85.
  const Case cases[] = {
      {"set", 0, {10, 20, 110, 70}, {10, 20, 110, 70}},
      {"grow", 5, {10, 20, 110, 70}, {5, 15, 115, 75}},
      {"grow clamps left and top at 0", 15, {10, 20, 110, 70}, {0, 5, 125, 85}},
      {"shrink", -5, {10, 20, 110, 70}, {15, 25, 105, 65}},
      {"shrink of a rectangle at a negative origin clamps at 0",
       -3,
       {-10, -10, 20, 20},
       {0, 0, 17, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommonRect r(c.start.left, c.start.top, c.start.right, c.start.bottom);
    if (c.grow > 0) r.Grow(c.grow);
    if (c.grow < 0) r.Shrink(-c.grow);
    EXPECT_EQ(r.ToSkinRect(), c.expected);
    EXPECT_EQ(r.Width(), c.expected.right - c.expected.left);
    EXPECT_EQ(r.Height(), c.expected.bottom - c.expected.top);
    EXPECT_EQ(r.OriginX(), 0);
    EXPECT_EQ(r.OriginY(), 0);
  }
}

}  // namespace
