/*
 * Drives SkinMessageBoxModel with solid-colour art and a ScriptedWindow. The tests pin the layout
 * of a 480 by 225 box in both modes and the colours and text runs Paint produces. They also follow
 * a click's round trip: the buttons send commands to the window, the test hands each one back to
 * OnCommand, and Result then feeds ShowSkinMessageAnswer and AskSkinMessageAnswer. Art::Refs
 * returns pointers into its own members, so each Art stays in scope for its whole test.
 */
#include "ui/skin_message_box_model.h"

#include <gtest/gtest.h>

#include <map>

#include "ui_test_support.h"

namespace {

// Holds three images each for the close mark and the buttons, one per look. Index 0 is the look
// the Paint test finds on the close mark at rest.
struct Art {
  PixelImage close[3] = {SolidImage(17, 21, 0x303080), SolidImage(17, 21, 0x5050A0),
                         SolidImage(17, 21, 0x2020F0)};
  PixelImage button[3] = {SolidImage(100, 32, 0x4A47B5), SolidImage(100, 32, 0x6A67D5),
                          SolidImage(100, 32, 0x2A2795)};
  PixelImage icon = SolidImage(30, 26, 0xF0A000);
  PixelFont font{14};

  SkinMessageArt Refs() const {
    SkinMessageArt a;
    for (int i = 0; i < 3; ++i) {
      a.close[i] = &close[i];
      a.button[i] = &button[i];
    }
    a.icon = &icon;
    a.font = &font;
    return a;
  }
};

const SkinMessageTexts kTexts{L"Orvane Downloader", L"Are you sure you want to quit?", L"OK",
                              L"Cancel"};

// Clicks at a point: press and release there.
void Click(SkinMessageBoxModel& box, int x, int y) {
  // Moves the pointer there first, as a real mouse would, then presses and releases at the same
  // point.
  box.OnMouseMove(x, y);
  box.OnLButtonDown(x, y);
  box.OnLButtonUp(x, y);
}

TEST(SkinMessageBoxModelTest, LayoutPerMode) {
  const Art art;
  struct Case {
    int32_t mode;
    SkinRect first;
    bool secondVisible;
  };
  // A single button is centred: (480 - 100) / 2 = 190. With two buttons they sit at 260 and 370,
  // 10 pixels apart. The second button keeps its rectangle in one-button mode but is hidden.
  const Case cases[] = {
      {kSkinMessageOneButton, {190, 182, 290, 214}, false},
      {kSkinMessageTwoButtons, {260, 182, 360, 214}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptedWindow window;
    SkinMessageBoxModel box(&window, c.mode, kTexts, art.Refs());
    EXPECT_EQ(box.FirstButton().GetRect().ToSkinRect(), c.first);
    EXPECT_TRUE(box.FirstButton().IsVisible());
    EXPECT_EQ(box.SecondButton().IsVisible(), c.secondVisible);
    EXPECT_EQ(box.SecondButton().GetRect().ToSkinRect(), (SkinRect{370, 182, 470, 214}));
    EXPECT_EQ(box.CloseButton().GetRect().ToSkinRect(), (SkinRect{461, 0, 478, 21}));
    EXPECT_EQ(box.Title().GetRect().ToSkinRect(), (SkinRect{10, 5, 380, 30}));
    EXPECT_EQ(box.Message().GetRect().ToSkinRect(), (SkinRect{60, 36, 470, 171}));
    EXPECT_EQ(box.Icon().GetRect().ToSkinRect(), (SkinRect{20, 97, 50, 127}));
    EXPECT_EQ(box.Result(), kSkinMessageOther);
  }
}

TEST(SkinMessageBoxModelTest, PaintsBandsControlsAndTexts) {
  const Art art;
  ScriptedWindow window;
  SkinMessageBoxModel box(&window, kSkinMessageTwoButtons, kTexts, art.Refs());
  PixelCanvas canvas(480, 225);
  box.Paint(canvas);
  EXPECT_EQ(canvas.At(200, 2), SkinRgb(74, 71, 181)) << "title band";
  EXPECT_EQ(canvas.At(200, 35), SkinRgb(74, 71, 181));
  EXPECT_EQ(canvas.At(5, 36), SkinRgb(255, 255, 255)) << "white body";
  EXPECT_EQ(canvas.At(5, 170), SkinRgb(255, 255, 255));
  // The button band covers rows 171 to 224, directly below the white body that ends at row 170.
  EXPECT_EQ(canvas.At(5, 171), SkinRgb(247, 251, 253)) << "button band: the bottom 54 pixels";
  EXPECT_EQ(canvas.At(5, 224), SkinRgb(247, 251, 253));
  EXPECT_EQ(canvas.At(465, 5), SkinRgb(0x30, 0x30, 0x80)) << "close mark, normal look";
  EXPECT_EQ(canvas.At(22, 99), SkinRgb(0xF0, 0xA0, 0x00)) << "warning sign";
  EXPECT_EQ(canvas.At(262, 184), SkinRgb(0x4A, 0x47, 0xB5)) << "first button face";
  EXPECT_EQ(canvas.At(372, 184), SkinRgb(0x4A, 0x47, 0xB5)) << "second button face";

  std::map<std::wstring, TextRun> runs;
  for (const TextRun& r : canvas.Runs()) runs[r.text] = r;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[kTexts.title].color, SkinRgb(255, 255, 255));
  EXPECT_EQ(runs[kTexts.message].color, SkinRgb(55, 55, 55));
  EXPECT_EQ(runs[kTexts.message].format, skin_format::kWordBreak | skin_format::kEditControl);
  // The message format includes the edit-control bit, so a short message is centred vertically and
  // starts below the body's top edge.
  EXPECT_GT(runs[kTexts.message].target.top, 36) << "a short message is centred vertically";
  EXPECT_EQ(runs[L"OK"].color, SkinRgb(255, 255, 255));
  EXPECT_EQ(runs[L"Cancel"].target, (SkinRect{370, 182, 470, 214}));
  for (auto& entry : runs) EXPECT_EQ(entry.second.font, &art.font) << "one font for all texts";
}

TEST(SkinMessageBoxModelTest, OneButtonBoxDrawsNoSecondButton) {
  const Art art;
  ScriptedWindow window;
  SkinMessageBoxModel box(&window, kSkinMessageOneButton, kTexts, art.Refs());
  PixelCanvas canvas(480, 225);
  box.Paint(canvas);
  EXPECT_EQ(canvas.At(192, 184), SkinRgb(0x4A, 0x47, 0xB5));
  // The hidden second button is not painted, so its place shows the button band colour.
  EXPECT_EQ(canvas.At(372, 184), SkinRgb(247, 251, 253));
  for (const TextRun& r : canvas.Runs()) EXPECT_NE(r.text, L"Cancel");
}

TEST(SkinMessageBoxModelTest, ClicksAndTheirAnswers) {
  const Art art;
  struct Case {
    const char* what;
    int32_t mode;
    int x, y;           // where the click lands; (-1, -1) for none (Escape)
    int32_t result;     // the box's result
    int32_t show, ask;  // what the entry functions answer for it
  };
  // A click on the hidden second button's place answers like Escape. The close mark's corner (461,
  // 0) counts as inside it. The show and ask columns can differ: the close mark gives 1612 from
  // show but 1630 from ask.
  const Case cases[] = {
      {"one button: the button", kSkinMessageOneButton, 240, 198, 1629, 1629, 1629},
      {"one button: the close mark", kSkinMessageOneButton, 470, 10, 1612, 1612, 1630},
      {"one button: Escape", kSkinMessageOneButton, -1, -1, 1628, 1628, 1630},
      {"one button: the hidden second button's place", kSkinMessageOneButton, 420, 198, 1628, 1628,
       1630},
      {"two buttons: first", kSkinMessageTwoButtons, 300, 198, 1629, 1629, 1629},
      {"two buttons: second", kSkinMessageTwoButtons, 420, 198, 1630, 1628, 1630},
      {"two buttons: close mark", kSkinMessageTwoButtons, 461, 0, 1612, 1612, 1630},
      {"two buttons: Escape", kSkinMessageTwoButtons, -1, -1, 1628, 1628, 1630},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedWindow window;
    SkinMessageBoxModel box(&window, c.mode, kTexts, art.Refs());
    if (c.x >= 0) Click(box, c.x, c.y);
    // The window hands every command the controls sent back to the box.
    for (const auto& command : window.commands) {
      EXPECT_EQ(command.second, 0) << "the box's controls send their value alone";
      EXPECT_TRUE(box.OnCommand(command.first));
    }
    EXPECT_EQ(box.Result(), c.result);
    EXPECT_EQ(ShowSkinMessageAnswer(box.Result()), c.show);
    EXPECT_EQ(AskSkinMessageAnswer(box.Result()), c.ask);
  }
}

TEST(SkinMessageBoxModelTest, OnlyItsOwnValuesEndTheBox) {
  const Art art;
  ScriptedWindow window;
  SkinMessageBoxModel box(&window, kSkinMessageTwoButtons, kTexts, art.Refs());
  // Values close to the accepted ones are refused, and the result stays kSkinMessageOther.
  for (uintptr_t other : {0u, 1u, 2u, 1611u, 1627u, 1631u}) {
    EXPECT_FALSE(box.OnCommand(other)) << other;
  }
  EXPECT_EQ(box.Result(), kSkinMessageOther);
  for (uintptr_t value : {1612u, 1626u, 1628u, 1629u, 1630u}) {
    EXPECT_TRUE(box.OnCommand(value)) << value;
    EXPECT_EQ(box.Result(), static_cast<int32_t>(value));
  }
}

TEST(SkinMessageBoxModelTest, PressOnAButtonIsTakenPressElsewhereDragsTheWindow) {
  const Art art;
  ScriptedWindow window;
  SkinMessageBoxModel box(&window, kSkinMessageTwoButtons, kTexts, art.Refs());
  // A press on a button returns a positive value; the press at (100, 100) hits no control and
  // returns 0.
  EXPECT_GT(box.OnLButtonDown(300, 198), 0);
  EXPECT_EQ(box.FirstButton().GetState(), kStatePressed);
  // Releasing away from the pressed button sends no command.
  box.OnLButtonUp(10, 10);
  EXPECT_TRUE(window.commands.empty());
  EXPECT_EQ(box.OnLButtonDown(100, 100), 0);
}

}  // namespace
