/*
 * Drives the skinned buttons through scripted mouse steps and a recording PixelCanvas. It checks
 * the state each button reaches, the commands the owner window receives and what Draw paints.
 * ButtonCtrlEx's press, hover, release and disable rules come first. Then ControlInput is checked
 * for routing presses across two buttons. Last come the colour, titled, link and check-box
 * variants, with their per-state fills, fonts, bitmaps and part rectangles. Every case builds a
 * fresh ScriptedWindow, so its commands vector counts from zero.
 */
#include "ui/button_ctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/control_input.h"
#include "ui_test_support.h"

namespace {

// Its edges count as inside: a press on (100, 50) and a release on (200, 82) both hit, but x = 201
// misses.
constexpr SkinRect kButtonRect{100, 50, 200, 82};

// One mouse step: 'm' move, 'd' press, 'u' release, at (x, y).
struct Step {
  char kind;
  int x, y;
};

// Any kind other than 'm' or 'd' is taken as a release. The handler's return value is passed back
// so a case can check the last step's result.
int Apply(ButtonCtrlEx& button, const Step& s) {
  switch (s.kind) {
    case 'm':
      return button.OnMouseMove(s.x, s.y);
    case 'd':
      return button.OnLButtonDown(s.x, s.y);
    default:
      return button.OnLButtonUp(s.x, s.y);
  }
}

// Each case replays its steps on a new button and checks the final state, the pressed flag, the
// number of commands sent and the return value of the last step.
TEST(ButtonCtrlExTest, StateMachineOnPressMoveAndRelease) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int state;
    bool pressed;
    size_t commands;
    int lastResult;
  };
  // A press that leaves the button is dropped. After press, move off, move back and release, the
  // button ends in hover, sends no command and returns 0.
  const Case cases[] = {
      {"hover", {{'m', 150, 60}}, kStateHover, false, 0, 1},
      {"hover then leave", {{'m', 150, 60}, {'m', 10, 10}}, kStateNormal, false, 0, 0},
      {"press inside", {{'d', 150, 60}}, kStatePressed, true, 0, 1},
      {"press and move inside stays pressed",
       {{'d', 150, 60}, {'m', 160, 70}},
       kStatePressed,
       true,
       0,
       1},
      {"press and release inside clicks",
       {{'d', 150, 60}, {'u', 150, 60}},
       kStateHover,
       false,
       1,
       1},
      {"release outside after the press",
       {{'d', 150, 60}, {'u', 10, 10}},
       kStateNormal,
       false,
       0,
       0},
      {"press, move off, move back, release: no command",
       {{'d', 150, 60}, {'m', 10, 10}, {'m', 150, 60}, {'u', 150, 60}},
       kStateHover,
       false,
       0,
       0},
      {"release without a press", {{'u', 150, 60}}, kStateNormal, false, 0, 0},
      {"press outside", {{'d', 10, 10}}, kStateNormal, false, 0, 0},
      {"edges are inside: press on the top-left corner, release on the bottom-right",
       {{'d', 100, 50}, {'u', 200, 82}},
       kStateHover,
       false,
       1,
       1},
      {"one pixel beyond the right edge is outside", {{'m', 201, 60}}, kStateNormal, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWindow window;
    ButtonCtrlEx button(&window, kButtonRect);
    // A non-zero value gives the click something to send, so the command count is what shows
    // whether a click happened.
    button.SetValue(7);
    int result = -1;
    for (const Step& s : c.steps) result = Apply(button, s);
    EXPECT_EQ(button.GetState(), c.state);
    EXPECT_EQ(button.IsPressed(), c.pressed);
    EXPECT_EQ(window.commands.size(), c.commands);
    EXPECT_EQ(result, c.lastResult);
  }
}

// Two command forms are checked. An id of -1 sends the value as wParam and 0 as lParam. Any other
// id, 0 included, sends the id as wParam and the value as lParam.
TEST(ButtonCtrlExTest, ClickSendsIdAndValueOrValueAlone) {
  struct Case {
    int32_t id, value;
    uintptr_t wParam;
    intptr_t lParam;
  };
  // For example, id 1005 with value 1612 arrives as (1005, 1612), but id -1 with value 1612
  // arrives as (1612, 0).
  const Case cases[] = {
      {-1, 1612, 1612, 0},
      {1005, 1612, 1005, 1612},
      {0, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ScriptedWindow window;
    ButtonCtrlEx button(&window, kButtonRect);
    button.SetId(c.id);
    button.SetValue(c.value);
    button.OnLButtonDown(120, 60);
    button.OnLButtonUp(120, 60);
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(window.commands[0].first, c.wParam);
    EXPECT_EQ(window.commands[0].second, c.lParam);
  }
}

// Hiding and disabling are each checked on their own. Either way, all three mouse handlers return
// 0, the state is unchanged and no command reaches the window.
TEST(ButtonCtrlExTest, DisabledOrHiddenButtonIgnoresTheMouse) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    ScriptedWindow window;
    ButtonCtrlEx button(&window, kButtonRect);
    button.SetValue(5);
    if (hide) {
      button.SetVisible(false);
    } else {
      button.SetEnabled(false);
    }
    const int before = button.GetState();
    EXPECT_EQ(button.OnMouseMove(150, 60), 0);
    EXPECT_EQ(button.OnLButtonDown(150, 60), 0);
    EXPECT_EQ(button.OnLButtonUp(150, 60), 0);
    EXPECT_EQ(button.GetState(), before);
    EXPECT_TRUE(window.commands.empty());
  }
}

// Bitmap slots 0 to 3 belong to normal, hover, pressed and disabled. The text colours are 51, 102,
// 17 and 153 grey for those states.
TEST(ButtonCtrlExTest, EachStateDrawsItsBitmapAndColour) {
  const PixelImage faces[4] = {SolidImage(100, 32, 0x111111), SolidImage(100, 32, 0x222222),
                               SolidImage(100, 32, 0x333333), SolidImage(100, 32, 0x444444)};
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool disable;
    int face;
    SkinColor color;
  };
  const Case cases[] = {
      {"normal", {}, false, 0, SkinRgb(51, 51, 51)},
      {"hover", {{'m', 150, 60}}, false, 1, SkinRgb(102, 102, 102)},
      {"pressed", {{'d', 150, 60}}, false, 2, SkinRgb(17, 17, 17)},
      {"disabled", {}, true, 3, SkinRgb(153, 153, 153)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWindow window;
    ButtonCtrlEx button(&window, kButtonRect);
    // Without SetDrawBitmap(true) the four faces would not be blitted, and the single-blit
    // assertion below depends on that.
    button.SetDrawBitmap(true);
    button.SetBitmaps(&faces[0], &faces[1], &faces[2], &faces[3]);
    button.SetText(L"OK");
    for (const Step& s : c.steps) Apply(button, s);
    if (c.disable) button.SetEnabled(false);
    PixelCanvas canvas(320, 120);
    EXPECT_EQ(button.Draw(&canvas), 1);
    ASSERT_EQ(canvas.Blits().size(), 1u);
    EXPECT_EQ(canvas.Blits()[0].bitmap, &faces[c.face]);
    // The pixel at (101, 51) lies one inside the button's top-left corner, so it shows that the
    // face is painted from the control's own origin.
    EXPECT_EQ(canvas.At(101, 51), faces[c.face].pixels[0]);
    ASSERT_EQ(canvas.Runs().size(), 1u);
    EXPECT_EQ(canvas.Runs()[0].color, c.color);
    // The text rectangle is the whole button rectangle, with no inset for the face.
    EXPECT_EQ(button.GetTextRect(), kButtonRect);
  }
}

// Draw returns 0 for a null canvas and for a hidden control. A visible button with empty text
// still returns 1 for its face but adds no text run.
TEST(ButtonCtrlExTest, DrawingNeedsAVisibleControlAndACanvas) {
  ScriptedWindow window;
  ButtonCtrlEx button(&window, kButtonRect);
  EXPECT_EQ(button.Draw(nullptr), 0);
  PixelCanvas canvas(320, 120);
  EXPECT_EQ(button.Draw(&canvas), 1) << "an empty text still draws the face";
  EXPECT_TRUE(canvas.Runs().empty());
  button.SetVisible(false);
  button.SetText(L"x");
  EXPECT_EQ(button.Draw(&canvas), 0);
  EXPECT_TRUE(canvas.Runs().empty());
}

TEST(ButtonCtrlExTest, ReEnabledButtonLooksNormalAgain) {
  ScriptedWindow window;
  ButtonCtrlEx button(&window, kButtonRect);
  button.OnLButtonDown(150, 60);
  button.SetEnabled(false);
  EXPECT_EQ(button.GetState(), kStateDisabled);
  // Disabling clears a press in progress. So after re-enabling, the later release returns 0 and
  // sends nothing.
  EXPECT_FALSE(button.IsPressed()) << "a press does not survive disabling";
  button.SetEnabled(true);
  EXPECT_EQ(button.GetState(), kStateNormal);
  EXPECT_EQ(button.OnLButtonUp(150, 60), 0);
  EXPECT_TRUE(window.commands.empty());
}

// ControlInput forwards each mouse event to the two buttons it holds. Its OnLButtonDown returns 1
// when a control took the press and 0 on empty space, where the dialog drags the window instead.
TEST(ControlInputTest, DialogRoutingKeepsTheNoCommandRuleAndSumsPresses) {
  ScriptedWindow window;
  ButtonCtrlEx a(&window, SkinRect{0, 0, 50, 20});
  ButtonCtrlEx b(&window, SkinRect{100, 0, 150, 20});
  a.SetValue(1);
  b.SetValue(2);
  ControlInput input;
  input.Add(&a);
  input.Add(&b);

  EXPECT_EQ(input.OnLButtonDown(10, 10), 1) << "a control took the press: capture, no drag";
  EXPECT_TRUE(input.IsPressed());
  // x = 75 lies between a (0..50) and b (100..150), so the move leaves the press with no control
  // under the mouse.
  input.OnMouseMove(75, 10);  // off every control
  input.OnMouseMove(10, 10);  // back on a
  EXPECT_EQ(a.GetState(), kStateHover) << "coming back does not press again";
  EXPECT_EQ(input.OnLButtonUp(10, 10), 0);
  EXPECT_FALSE(input.IsPressed());
  EXPECT_TRUE(window.commands.empty());

  EXPECT_EQ(input.OnLButtonDown(75, 10), 0) << "empty space: the dialog drags the window";
  input.OnLButtonUp(75, 10);
  input.OnLButtonDown(120, 10);
  // Only a press and release both on b sends a command, and b's value 2 arrives as its first part.
  EXPECT_EQ(input.OnLButtonUp(120, 10), 1);
  ASSERT_EQ(window.commands.size(), 1u);
  EXPECT_EQ(window.commands[0].first, 2u);
}

// A colour of 0 means "no fill" for that state, which lets the background or the other layer show
// through.
TEST(ButtonColorCtrlExTest, OuterAndInsetInnerFillsPerStateZeroMeansNone) {
  ScriptedWindow window;
  ButtonColorCtrlEx button(&window, SkinRect{10, 10, 50, 30});
  // The argument order follows the states: normal, hover, pressed, disabled. Normal here has outer
  // (1,2,3) and inner (7,8,9).
  button.SetOuterColors(SkinRgb(1, 2, 3), SkinRgb(4, 5, 6), 0, 0);
  button.SetInnerColors(SkinRgb(7, 8, 9), 0, SkinRgb(10, 11, 12), 0);
  button.SetInset(2);
  {
    PixelCanvas canvas(64, 64, SkinRgb(200, 200, 200));
    button.Draw(&canvas);
    EXPECT_EQ(canvas.At(10, 10), SkinRgb(1, 2, 3));
    EXPECT_EQ(canvas.At(11, 11), SkinRgb(1, 2, 3)) << "the inset ring keeps the outer colour";
    EXPECT_EQ(canvas.At(12, 12), SkinRgb(7, 8, 9));
    EXPECT_EQ(canvas.At(47, 27), SkinRgb(7, 8, 9));
    // With an inset of 2 on {10,10,50,30}, the inner fill covers (12,12) through (47,27). Pixels
    // (10..11) and (48..49) keep the outer colour.
    EXPECT_EQ(canvas.At(48, 28), SkinRgb(1, 2, 3));
  }
  button.OnMouseMove(20, 20);  // hover: outer only
  {
    PixelCanvas canvas(64, 64, SkinRgb(200, 200, 200));
    button.Draw(&canvas);
    EXPECT_EQ(canvas.At(20, 20), SkinRgb(4, 5, 6));
  }
  // When pressed, the outer colour is 0, so (10,10) keeps the canvas's (200,200,200) and only the
  // inner (10,11,12) is painted.
  button.OnLButtonDown(20, 20);  // pressed: inner only
  {
    PixelCanvas canvas(64, 64, SkinRgb(200, 200, 200));
    button.Draw(&canvas);
    EXPECT_EQ(canvas.At(10, 10), SkinRgb(200, 200, 200));
    EXPECT_EQ(canvas.At(20, 20), SkinRgb(10, 11, 12));
  }
}

// The icon, title and text rectangles are given relative to the button and moved by its top-left
// corner (100, 200).
TEST(ButtonColorWithTitleCtrlTest, PartsGoToTheirRelativeRectangles) {
  ScriptedWindow window;
  ButtonColorWithTitleCtrl button(&window, SkinRect{100, 200, 300, 260});
  const PixelImage icon = SolidImage(20, 20, 0xABCDEF);
  PixelFont titleFont{20}, mainFont{12};
  button.SetIcon(&icon);
  button.SetIconRect(SkinRect{5, 5, 25, 25});
  button.SetTitle(L"Title");
  button.SetTitleFont(&titleFont);
  button.SetTitleColor(SkinRgb(9, 9, 9));
  button.SetTitleRect(SkinRect{30, 0, 200, 30});
  button.SetText(L"Body");
  button.SetFont(&mainFont);
  button.SetTextPartRect(SkinRect{30, 30, 200, 60});
  PixelCanvas canvas(400, 300);
  ASSERT_EQ(button.Draw(&canvas), 1);
  ASSERT_EQ(canvas.Blits().size(), 1u);
  EXPECT_EQ(canvas.Blits()[0].x, 105);
  EXPECT_EQ(canvas.Blits()[0].y, 205);
  ASSERT_EQ(canvas.Runs().size(), 2u);
  EXPECT_EQ(canvas.Runs()[0].text, L"Title");
  // The title rectangle {30,0,200,30} plus (100,200) gives {130,200,300,230}.
  EXPECT_EQ(canvas.Runs()[0].target, (SkinRect{130, 200, 300, 230}));
  EXPECT_EQ(canvas.Runs()[0].color, SkinRgb(9, 9, 9));
  EXPECT_EQ(canvas.Runs()[0].font, &titleFont);
  EXPECT_EQ(canvas.Runs()[1].target, (SkinRect{130, 230, 300, 260}));
  // The body text keeps the default 51 grey, because only the title colour was set.
  EXPECT_EQ(canvas.Runs()[1].color, SkinRgb(51, 51, 51));
  EXPECT_EQ(canvas.Runs()[1].font, &mainFont);
}

// The cases run one after another on the same link: normal first, then a move that hovers, then a
// press. So the hover font is expected while hovered and while pressed.
TEST(HyLinkCtrlExTest, HoverFontWhileHoveredOrPressed) {
  ScriptedWindow window;
  HyLinkCtrlEx link(&window, SkinRect{0, 0, 100, 20});
  PixelFont plain{14}, underlined{14};
  link.SetFont(&plain);
  link.SetHoverFont(&underlined);
  link.SetText(L"Licence");
  struct Case {
    std::vector<Step> steps;
    SkinFont font;
  };
  const Case cases[] = {{{}, &plain}, {{{'m', 5, 5}}, &underlined}, {{{'d', 5, 5}}, &underlined}};
  for (const Case& c : cases) {
    for (const Step& s : c.steps) Apply(link, s);
    PixelCanvas canvas(120, 40);
    link.Draw(&canvas);
    ASSERT_EQ(canvas.Runs().size(), 1u);
    EXPECT_EQ(canvas.Runs()[0].font, c.font);
  }
  // Unlike ButtonCtrlEx, whose text rect is the whole button, a link's GetTextRect stays empty.
  EXPECT_EQ(link.GetTextRect(), SkinRect{}) << "a link does not store its text rectangle";
}

TEST(CheckButtonCtrlTest, CheckedLookUsesTheSecondSetAndTheDialogToggles) {
  ScriptedWindow window;
  CheckButtonCtrl box(&window, SkinRect{0, 0, 14, 14});
  const PixelImage e0 = SolidImage(14, 14, 1), e1 = SolidImage(14, 14, 2),
                   t0 = SolidImage(14, 14, 3), t1 = SolidImage(14, 14, 4);
  box.SetDrawBitmap(true);
  // The normal set is (e0, e1, t0) and the checked set is (t0, t1, e0). The checked state draws
  // from the second set, indexed by state.
  box.SetBitmaps(&e0, &e1, &t0, nullptr);
  box.SetCheckedBitmaps(&t0, &t1, &e0, nullptr);
  box.SetValue(40);
  box.OnLButtonDown(3, 3);
  box.OnLButtonUp(3, 3);
  // The click reaches the window as one command, but checking is left to whoever receives it.
  EXPECT_FALSE(box.IsChecked()) << "a click does not toggle by itself";
  ASSERT_EQ(window.commands.size(), 1u);
  box.SetChecked(true);
  PixelCanvas canvas(20, 20);
  // After the click the button is hovering, so with checked set it draws the second checked
  // bitmap, t1.
  box.Draw(&canvas);  // hover state after the click
  ASSERT_EQ(canvas.Blits().size(), 1u);
  EXPECT_EQ(canvas.Blits()[0].bitmap, &t1);
}

// The image and text parts are placed by (x, y, width, height) offsets from the box's top-left
// corner (44, 413).
TEST(CheckButtonCtrlExTest, ImageAndTextInTheirOwnPlaces) {
  ScriptedWindow window;
  CheckButtonCtrlEx box(&window, SkinRect{44, 413, 200, 433});
  const PixelImage empty = SolidImage(14, 14, 0x00FF00);
  PixelFont font{14};
  box.SetDrawBitmap(true);
  box.SetBitmaps(&empty, &empty, &empty, nullptr);
  box.SetImageRect(0, 3, 14, 14);
  box.SetTextPartRect(20, 0, 130, 20);
  box.SetFont(&font);
  box.SetFormat(skin_format::kSingleLine | skin_format::kVCenter);
  box.SetText(L"Accept");
  PixelCanvas canvas(300, 500);
  ASSERT_EQ(box.Draw(&canvas), 1);
  ASSERT_EQ(canvas.Blits().size(), 1u);
  EXPECT_EQ(canvas.Blits()[0].x, 44);
  // The image offset (0, 3) puts the blit at 44 + 0 and 413 + 3 = 416.
  EXPECT_EQ(canvas.Blits()[0].y, 416);
  EXPECT_EQ(canvas.Blits()[0].width, 14);
  ASSERT_EQ(canvas.Runs().size(), 1u);
  // The text part (20, 0, 130, 20) becomes {44+20, 413, 64+130, 413+20} = {64, 413, 194, 433}.
  EXPECT_EQ(canvas.Runs()[0].target, (SkinRect{64, 413, 194, 433}));
  // "Accept": six glyphs of 7 pixels at height 14.
  EXPECT_EQ(box.GetTextRect(), (SkinRect{64, 413, 64 + 42, 413 + 14}));
}

}  // namespace
