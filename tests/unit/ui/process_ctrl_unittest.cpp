/*
 * Checks ProgressDoneWidth's arithmetic on its own, then a ProcessCtrl drawn through a
 * ScriptedWindow. The control tests cover solid fills split inside a border, immediate drawing on
 * the owner's canvas when the position changes, and the bitmap mode. In that mode a fill picture,
 * cut to the done width, is laid over the full background.
 */
#include "ui/process_ctrl.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace {

constexpr SkinColor kDone = SkinRgb(74, 71, 181);
constexpr SkinColor kRest = SkinRgb(230, 230, 240);
constexpr SkinColor kBorder = SkinRgb(1, 1, 1);

// Scans the whole canvas width, including pixels outside the bar, so the bar's colours must not
// appear elsewhere on row y.
int CountColour(const PixelCanvas& canvas, int y, SkinColor color) {
  int n = 0;
  for (int x = 0; x < canvas.Width(); ++x) n += canvas.At(x, y) == color ? 1 : 0;
  return n;
}

TEST(ProgressDoneWidthTest, TruncatedShareKeptWithinTheBar) {
  struct Case {
    int position, minimum, maximum, inner, done;
  };
  // The done width is (position - minimum) x inner / (maximum - minimum), truncated, so 1 of 0..3
  // over 200 gives 66. Positions outside the range clamp to 0 or inner. An empty or reversed
  // range, or a zero inner width, gives 0.
  const Case cases[] = {
      {0, 0, 100, 200, 0},     {50, 0, 100, 200, 100}, {100, 0, 100, 200, 200},
      {1, 0, 3, 200, 66},      {15, 10, 20, 200, 100}, {-5, 0, 100, 200, 0},
      {150, 0, 100, 200, 200}, {50, 100, 100, 200, 0}, {50, 100, 0, 200, 0},
      {50, 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " in " << c.minimum << ".." << c.maximum);
    EXPECT_EQ(ProgressDoneWidth(c.position, c.minimum, c.maximum, c.inner), c.done);
  }
}

TEST(ProcessCtrlTest, FillsDoneAndRemainingInsideTheBorder) {
  struct Case {
    int position, done;
  };
  const Case cases[] = {{0, 0}, {50, 100}, {100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ScriptedWindow window;
    // The bar spans columns 8 to 211; the 2-pixel border leaves columns 10 to 209, and row 15 lies
    // inside rows 10 to 23.
    ProcessCtrl bar(&window, SkinRect{8, 10, 212, 24});  // inner width 200 with a 2-pixel border
    bar.SetBorder(2, kBorder);
    bar.SetBarColors(kDone, kRest);
    bar.SetPosition(c.position);
    const PixelCanvas& canvas = window.Canvas();
    EXPECT_EQ(CountColour(canvas, 15, kDone), c.done);
    EXPECT_EQ(CountColour(canvas, 15, kRest), 200 - c.done);
    EXPECT_EQ(canvas.At(8, 15), kBorder);
    EXPECT_EQ(canvas.At(211, 15), kBorder);
    // Row 10 is the top border row.
    EXPECT_EQ(canvas.At(100, 10), kBorder);
    if (c.done > 0) {
      EXPECT_EQ(canvas.At(10, 15), kDone);
    }
  }
}

TEST(ProcessCtrlTest, SettingThePositionDrawsAtOnceOnTheOwner) {
  ScriptedWindow window;
  ProcessCtrl bar(&window, SkinRect{0, 0, 100, 10});
  bar.SetBarColors(kDone, kRest);
  bar.SetPosition(30);
  // A single SetPosition opens the owner's canvas exactly once.
  EXPECT_EQ(window.canvasesOpened, 1);
  EXPECT_EQ(bar.GetPosition(), 30);
  EXPECT_EQ(CountColour(window.Canvas(), 5, kDone), 30);
}

TEST(ProcessCtrlTest, PicturesLayTheDoneBitmapOverTheBackground) {
  ScriptedWindow window;
  const PixelImage background = SolidImage(602, 10, 0xEEEEEE);
  const PixelImage fill = SolidImage(602, 10, 0x4A47B5);
  ProcessCtrl bar(&window, SkinRect{10, 0, 612, 10});
  bar.SetDrawBitmap(true);
  bar.SetBitmaps(&background, &fill, nullptr, nullptr);
  bar.SetRange(0, 1000);
  PixelCanvas canvas(700, 20);
  bar.SetPosition(250);
  bar.Draw(&canvas);
  ASSERT_EQ(canvas.Blits().size(), 2u);
  EXPECT_EQ(canvas.Blits()[0].bitmap, &background);
  EXPECT_EQ(canvas.Blits()[0].width, 602);
  EXPECT_EQ(canvas.Blits()[1].bitmap, &fill);
  // The rectangle from 10 to 612 is 602 wide, and 250 x 602 / 1000 = 150.5.
  EXPECT_EQ(canvas.Blits()[1].width, 150);  // 250 of 1000 over 602, truncated
}

}  // namespace
