// The custom options over a scripted window: the boxes as the window opens,
// what each box's command does, opening and closing.
#include "setup/custom_options.h"

#include <gtest/gtest.h>

#include "unit/setup/scripted_window.h"

namespace {

using namespace setup_test;

// Init sets the desktop and join boxes from the saved choice bits. In every case, accept and
// run-after start ticked and the custom box starts unticked.
TEST(CustomOptionsTest, TheBoxesStartFromTheRememberedChoices) {
  const struct {
    int saved;
    bool desktop, join;
  } cases[] = {{0, false, false},
               {kChoiceDesktop, true, false},
               {kChoiceJoin, false, true},
               {kChoiceDesktop | kChoiceJoin, true, true}};
  for (const auto& k : cases) {
    ScriptedWindow window;
    CustomOptions options(window);
    options.Init(k.saved);
    EXPECT_TRUE(window.checks[kCtrlAcceptCheck]) << k.saved;
    EXPECT_TRUE(window.checks[kCtrlRunAfterCheck]) << k.saved;
    EXPECT_FALSE(window.checks[kCtrlCustomCheck]) << k.saved;
    EXPECT_EQ(window.checks[kCtrlDesktopCheck], k.desktop) << k.saved;
    EXPECT_EQ(window.checks[kCtrlJoinCheck], k.join) << k.saved;
    EXPECT_EQ(options.DesktopChoice(), k.desktop) << k.saved;
    EXPECT_EQ(options.JoinChoice(), k.join) << k.saved;
    EXPECT_EQ(options.SavedChoices(), k.saved);
  }
}

TEST(CustomOptionsTest, EachBoxCommandTogglesItsBox) {
  ScriptedWindow window;
  CustomOptions options(window);
  options.Init(kChoiceDesktop | kChoiceJoin);
  // Each handled box command returns true and flips its box; unticking accept also disables the
  // install button.
  EXPECT_TRUE(options.OnBoxCommand(kCmdAccept));
  EXPECT_FALSE(window.checks[kCtrlAcceptCheck]);
  EXPECT_FALSE(window.enabled[kCtrlInstallButton]);
  EXPECT_TRUE(options.OnBoxCommand(kCmdDesktop));
  EXPECT_FALSE(options.DesktopChoice());
  EXPECT_TRUE(options.OnBoxCommand(kCmdJoin));
  EXPECT_FALSE(options.JoinChoice());
  EXPECT_TRUE(options.OnBoxCommand(kCmdRunAfter));
  EXPECT_FALSE(window.checks[kCtrlRunAfterCheck]);
  // The choices remembered for the next run are the ticks at the start.
  options.RememberChoices();
  EXPECT_EQ(options.SavedChoices(), 0);
  // Commands that are not box toggles, including 0, are reported as not handled.
  for (int other : {kCmdInstall, kCmdCustom, kCmdBrowse, kCmdLicense, 0}) {
    EXPECT_FALSE(options.OnBoxCommand(other)) << other;
  }
}

// Show records a height only when the open state differs from the last one shown; ToggleCustom
// returns the new open state.
TEST(CustomOptionsTest, OpeningShowsTheOptionsAndGrowsTheWindowOnlyOnChange) {
  ScriptedWindow window;
  CustomOptions options(window);
  options.Init(0);
  options.Show(false);  // as the window opens: no change of height
  EXPECT_TRUE(window.heights.empty());
  EXPECT_TRUE(options.ToggleCustom());
  options.Show(true);
  EXPECT_TRUE(options.IsOpen());
  // While open, the path box is shown and enabled along with the privacy link; closing hides the
  // path box and the accept box.
  EXPECT_TRUE(window.shown[kCtrlPathEdit]);
  EXPECT_TRUE(window.enabled[kCtrlPathEdit]);
  EXPECT_TRUE(window.shown[kCtrlPrivacyLink]);
  options.Show(true);
  EXPECT_FALSE(options.ToggleCustom());
  options.Show(false);
  EXPECT_FALSE(window.shown[kCtrlPathEdit]);
  EXPECT_FALSE(window.shown[kCtrlAcceptCheck]);
  EXPECT_EQ(window.heights,
            (std::vector<int>{kSetupDesignHeight + kCustomOptionsHeight, kSetupDesignHeight}));
}

}  // namespace
