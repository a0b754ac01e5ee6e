/*
 * Checks that dialogs are centred on the screen at their scaled size, and that CommandEndsDialog
 * ends a dialog only for OK or Cancel when its bit is in the mask.
 */
#include "ui/dialog_rules.h"

#include <gtest/gtest.h>

#include "ui/dpi_scale.h"

namespace {

TEST(DialogRulesTest, AMessageBoxAt144DpiIsCentred) {
  const DpiScale scale(144);
  // At 144 dpi, 480 × 225 scales to 720 × 338, since 337.5 rounds up. That gives left (1280 − 720)
  // / 2 = 280 and top (800 − 338) / 2 = 231.
  const DialogPlacement p = CentreOnScreen(1280, 800, scale.ToDevice(480), scale.ToDevice(225));
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 338);
  EXPECT_EQ(p.left, 280);
  EXPECT_EQ(p.top, 231);
}

TEST(DialogRulesTest, EndMaskDecidesWhichStandardCommandsEnd) {
  struct Case {
    int command, mask;
    bool ends;
  };
  // Mask 2 lets OK end the dialog and mask 1 lets Cancel end it. Any other command, 0 included,
  // never ends it.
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
