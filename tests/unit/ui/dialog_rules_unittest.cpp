#include "ui/dialog_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogRulesTest, ScaleByDpi) {
  struct Case {
    int value, dpi, scaled;
  };
  const Case cases[] = {{480, 96, 480},  {480, 144, 720}, {225, 144, 337},
                        {622, 120, 777}, {405, 192, 810}, {0, 144, 0}};
  for (const Case& c : cases) EXPECT_EQ(ScaleByDpi(c.value, c.dpi), c.scaled) << c.value;
}

TEST(DialogRulesTest, AMessageBoxAt144DpiIsCentred) {
  const DialogPlacement p = CentreOnScreen(1280, 800, ScaleByDpi(480, 144), ScaleByDpi(225, 144));
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 337);
  EXPECT_EQ(p.left, 280);
  EXPECT_EQ(p.top, 231);
}

TEST(DialogRulesTest, EndMaskDecidesWhichStandardCommandsEnd) {
  struct Case {
    int command, mask;
    bool ends;
  };
  const Case cases[] = {
      {kCommandOk, 3, true},      {kCommandCancel, 3, true}, {kCommandOk, 2, true},
      {kCommandCancel, 2, false}, {kCommandOk, 1, false},    {kCommandCancel, 1, true},
      {kCommandOk, 0, false},     {1612, 3, false},          {0, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandEndsDialog(c.command, c.mask), c.ends) << c.command << " mask " << c.mask;
  }
}

}  // namespace
