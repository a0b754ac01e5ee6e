/*
 * Checks KeyFocus, which keeps a reading-order list of stops and turns Tab, Shift+Tab, Enter and
 * Space into focus or press actions. It skips stops the availability callback reports as gone. The
 * file also checks PressLikeClick, which sends what a click would, and the dotted focus mark drawn
 * two pixels outside a control.
 */
#include "ui/key_focus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace {

// Stops 1..5 in reading order; 3 is a native box; 2 is the default.
KeyFocus MakeFocus() { return KeyFocus({{1}, {2}, {3, true}, {4}, {5}}, 2); }

// Focus starts on the default, 2. For example, four Tabs visit 3, 4, 5 and wrap to 1, and two
// Shift+Tabs go to 1 and then wrap to 5.
TEST(KeyFocusTest, KeysMoveAndPressInReadingOrderSkippingWhatIsGone) {
  struct Case {
    const char* what;
    std::set<int> gone;  // hidden or disabled
    std::vector<FocusKey> keys;
    KeyAction last;
    int focused;
  };
  // An empty KeyAction is the result when a key does nothing for KeyFocus, such as Space on a
  // native box, which the box handles itself.
  const KeyAction none{};
  auto focus = [](int id) { return KeyAction{KeyAction::kFocus, id}; };
  auto press = [](int id) { return KeyAction{KeyAction::kPress, id}; };
  const FocusKey tab = FocusKey::kTab, back = FocusKey::kShiftTab, enter = FocusKey::kEnter,
                 space = FocusKey::kSpace;
  const Case cases[] = {
      {"Enter presses the default at first", {}, {enter}, press(2), 2},
      {"Space presses the focused default", {}, {space}, press(2), 2},
      {"Tab moves on to the native box", {}, {tab}, focus(3), 3},
      {"Enter on the native box presses the default", {}, {tab, enter}, press(2), 3},
      {"Space on the native box is the box's own", {}, {tab, space}, none, 3},
      {"Tab skips what is gone", {3, 4}, {tab}, focus(5), 5},
      {"Tab wraps round to the first", {}, {tab, tab, tab, tab}, focus(1), 1},
      {"Shift+Tab goes back and wraps", {}, {back, back}, focus(5), 5},
      {"Enter presses the focused control", {}, {back, enter}, press(1), 1},
      {"Space toggles the focused box", {}, {tab, tab, space}, press(4), 4},
      {"a gone default is not pressed", {2}, {enter}, none, 2},
      {"Tab from a gone control goes on from its place", {2}, {tab}, focus(3), 3},
      {"nothing to reach: Tab does nothing", {1, 2, 3, 4, 5}, {tab}, none, 2},
  };
  for (const Case& c : cases) {
    KeyFocus f = MakeFocus();
    // The availability test is asked on every key, so stops that are gone can differ from case to
    // case without rebuilding the list.
    const auto available = [&c](int id) { return c.gone.count(id) == 0; };
    KeyAction last;
    for (FocusKey key : c.keys) last = f.OnKey(key, available);
    EXPECT_EQ(last.kind, c.last.kind) << c.what;
    EXPECT_EQ(last.id, c.last.id) << c.what;
    EXPECT_EQ(f.Focused(), c.focused) << c.what;
  }
}

// Enter and Space do not show the mark. A Tab or Shift+Tab is needed first.
TEST(KeyFocusTest, TheMarkShowsOnlyOnceTabWasUsed) {
  KeyFocus f = MakeFocus();
  const auto all = [](int) { return true; };
  f.OnKey(FocusKey::kEnter, all);
  f.OnKey(FocusKey::kSpace, all);
  EXPECT_FALSE(f.MarkShown());
  f.OnKey(FocusKey::kShiftTab, all);
  EXPECT_TRUE(f.MarkShown());
}

// Each button gets a click followed by a key press, so the commands arrive in the order click,
// press, click, press, and each pair must match.
TEST(KeyFocusTest, AKeyPressSendsWhatAClickSends) {
  ScriptedWindow owner;
  ButtonCtrlEx byValue(&owner, SkinRect{0, 0, 10, 10});
  byValue.SetValue(1614);
  ButtonCtrlEx byId(&owner, SkinRect{20, 0, 30, 10});
  byId.SetId(7);
  byId.SetValue(3);
  for (ButtonCtrlEx* b : {&byValue, &byId}) {
    const SkinRect r = b->GetRect().ToSkinRect();
    b->OnLButtonDown(r.left + 1, r.top + 1);
    b->OnLButtonUp(r.left + 1, r.top + 1);
    PressLikeClick(*b);
  }
  ASSERT_EQ(owner.commands.size(), 4u);
  EXPECT_EQ(owner.commands[1], owner.commands[0]);
  EXPECT_EQ(owner.commands[3], owner.commands[2]);
  EXPECT_NE(owner.commands[0], owner.commands[2]);
}

// For the rectangle {10,10,50,30}, the mark runs along x = 8 and 51 and y = 8 and 31. It is one
// pixel wide, made of two-pixel dots and two-pixel gaps starting at the corner.
TEST(KeyFocusTest, TheMarkIsADottedLineTwoPixelsOutside) {
  PixelCanvas canvas(60, 40, SkinRgb(255, 255, 255));
  const SkinColor mark = SkinRgb(74, 71, 181);
  DrawFocusMark(canvas, SkinRect{10, 10, 50, 30}, mark);
  EXPECT_EQ(canvas.At(8, 8), mark);   // the corner
  EXPECT_EQ(canvas.At(9, 8), mark);   // a dot is two pixels
  EXPECT_NE(canvas.At(10, 8), mark);  // then a gap of two
  EXPECT_EQ(canvas.At(12, 8), mark);
  EXPECT_EQ(canvas.At(8, 31), mark);   // the bottom line
  EXPECT_EQ(canvas.At(51, 12), mark);  // the right line
  EXPECT_NE(canvas.At(9, 9), mark);    // one pixel wide
  EXPECT_NE(canvas.At(10, 10), mark);  // the control itself untouched
  EXPECT_NE(canvas.At(49, 29), mark);
}

}  // namespace
