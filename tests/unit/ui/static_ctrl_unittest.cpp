/*
 * Tests MeasureLines and StaticCtrl against the pixel canvas's fixed-width glyphs. MeasureLines
 * returns one width per laid-out line. It breaks at words for languages that use spaces, and
 * between characters for the Chinese and Japanese ids or for text without spaces. The StaticCtrl
 * tests cover vertical centring of wrapped text under the edit-control bit and drawing a picture
 * on the owner's canvas when given no canvas. They also cover line measuring, which runs only on
 * the draw after SetLineMeasuring(true).
 */
#include "ui/static_ctrl.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "config/localized_text.h"
#include "ui_test_support.h"

namespace {

// Glyphs of the pixel canvas at height 10: Latin 5 pixels, CJK 10.
const PixelFont kFont{10};

TEST(MeasureLinesTest, BreaksByWordsOrCharactersAsTheLanguageAsks) {
  struct Case {
    const char* what;
    std::wstring text;
    int width;
    uint16_t language;
    std::vector<int> widths;
  };
  // With word breaks, "aaa bb" is 30 wide and adding " cccc" would make 55, so cccc starts a new
  // line and the space at the break is not counted. With character breaks the space stays: "aa "
  // is 15 and "bb" is 10.
  const Case cases[] = {
      {"fits on one line", L"ab cd", 25, 0x0409, {25}},
      {"words", L"aaa bb cccc", 35, 0x0409, {30, 20}},  // "aaa bb" | "cccc"
      {"a word wider than the line stands alone", L"aaaaaaaaaa b", 20, 0x0409, {50, 5}},
      {"no space: between characters", L"abcdefg", 15, 0x0409, {15, 15, 5}},
      {"Chinese (Simplified) breaks between characters", L"aa bb", 15, 0x0804, {15, 10}},
      {"Chinese (Taiwan) too", L"aa bb", 15, 0x0404, {15, 10}},
      {"Japanese too", L"aa bb", 15, 0x0411, {15, 10}},
      {"wide glyphs", L"\u6587\u5b57\u6587\u5b57\u6587", 25, 0x0804, {20, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelCanvas canvas(10, 10);
    EXPECT_EQ(MeasureLines(canvas, c.text, &kFont, c.width, c.language), c.widths);
  }
}

TEST(MeasureLinesTest, EveryLanguageTableLinesStayWithinTheWidth) {
  // Text 54 ("Start __PRODUCT_NAME__ when installation finishes") at the
  // width of the run-after check box, in each language the window speaks.
  const int languages[] = {0x0409, 0x0407, 0x0419, 0x0411, 0x0804, 0x0404, 0x0415, 0x040C};
  for (int language : languages) {
    SCOPED_TRACE(language);
    LocalizedTexts texts;
    texts.SetProductName(L"Orvane Downloader");
    texts.Load(language);
    const std::wstring text = texts.Lookup(TextId::kStartAfterInstall);
    PixelCanvas canvas(10, 10);
    const int width = 120;
    const std::vector<int> widths = MeasureLines(canvas, text, &kFont, width, language);
    ASSERT_FALSE(widths.empty());
    int glyphs = 0;
    for (wchar_t ch : text) glyphs += PixelCanvas::GlyphWidth(ch, kFont.height);
    const int sum = std::accumulate(widths.begin(), widths.end(), 0);
    // The low ten bits hold the primary language, and 0x04 and 0x11 are the primary parts of the
    // Chinese and Japanese ids above. Text with no space breaks at characters in any language.
    const bool breaksAtCharacters = (language & 0x3FF) == 0x04 || (language & 0x3FF) == 0x11 ||
                                    text.find(L' ') == std::wstring::npos;
    if (breaksAtCharacters) {
      EXPECT_EQ(sum, glyphs) << "character breaks keep every glyph, spaces included";
      // Only character breaking is held to the width, since under word breaks a single word wider
      // than the line stands alone.
      for (int w : widths) EXPECT_LE(w, width);
    } else {
      // Word breaks drop one space per break.
      EXPECT_EQ(sum + static_cast<int>(widths.size() - 1) * PixelCanvas::GlyphWidth(L' ', 10),
                glyphs);
    }
    EXPECT_GT(widths.size(), 1u) << "text 54 is wider than 120 pixels in every language";
  }
}

TEST(StaticCtrlTest, WrappedTextIsCentredVerticallyOnlyWithTheEditControlBit) {
  struct Case {
    unsigned format;
    int textTop;
  };
  // Four lines of 10 pixels (40 high) in a 60-pixel control: 10 lower.
  const Case cases[] = {
      {skin_format::kWordBreak | skin_format::kEditControl, 110},
      {skin_format::kWordBreak, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ScriptedWindow window;
    // The control is 40 wide and 60 high from y 100. Each four-letter word is 20 wide, and two
    // words with a space would be 45, so every word takes its own line.
    StaticCtrl label(&window, SkinRect{0, 100, 40, 160});
    label.SetFont(&kFont);
    label.SetFormat(c.format);
    label.SetText(L"aaaa bbbb cccc dddd");
    label.SetTextColor(SkinRgb(55, 55, 55));
    PixelCanvas canvas(100, 200);
    // A successful draw returns 1.
    ASSERT_EQ(label.Draw(&canvas), 1);
    ASSERT_EQ(canvas.Runs().size(), 1u);
    EXPECT_EQ(canvas.Runs()[0].target.top, c.textTop);
    EXPECT_EQ(canvas.Runs()[0].rect.Height(), 40);
    EXPECT_EQ(canvas.Runs()[0].color, SkinRgb(55, 55, 55)) << "the text colour, not a state colour";
    EXPECT_EQ(label.GetTextRect().top, c.textTop);
    EXPECT_EQ(label.GetTextRect().Height(), 40);
  }
}

TEST(StaticCtrlTest, TextTallerThanTheControlIsNotMovedUp) {
  ScriptedWindow window;
  // Three lines of 10 pixels are 30 high in a 15-pixel control. Centring would move the text up,
  // so it stays at the top edge instead.
  StaticCtrl label(&window, SkinRect{0, 0, 20, 15});
  label.SetFont(&kFont);
  label.SetFormat(skin_format::kWordBreak | skin_format::kEditControl);
  label.SetText(L"aaaa bbbb cccc");
  PixelCanvas canvas(100, 100);
  label.Draw(&canvas);
  ASSERT_EQ(canvas.Runs().size(), 1u);
  EXPECT_EQ(canvas.Runs()[0].target.top, 0);
}

TEST(StaticCtrlTest, PictureFillsTheRectangleAndNoCanvasMeansTheOwners) {
  ScriptedWindow window;
  const PixelImage warning = SolidImage(30, 26, 0xF0A000);
  StaticCtrl icon(&window, SkinRect{20, 97, 50, 127});
  icon.SetDrawBitmap(true);
  icon.SetBitmaps(&warning, nullptr, nullptr, nullptr);
  // With a null canvas the control draws on the owner's canvas, opening it once.
  EXPECT_EQ(icon.Draw(nullptr), 1);
  EXPECT_EQ(window.canvasesOpened, 1);
  ASSERT_EQ(window.Canvas().Blits().size(), 1u);
  const BlitRecord& blit = window.Canvas().Blits()[0];
  EXPECT_EQ(blit.x, 20);
  EXPECT_EQ(blit.width, 30);
  // The blit takes the control's 30 by 30 rectangle, not the picture's 26-pixel height.
  EXPECT_EQ(blit.height, 30);
  EXPECT_EQ(window.Canvas().At(20, 97), SkinRgb(0xF0, 0xA0, 0x00));
}

TEST(StaticCtrlTest, LineMeasuringRunsOnceAfterEachRequest) {
  ScriptedWindow window;
  StaticCtrl label(&window, SkinRect{0, 0, 40, 60});
  label.SetFont(&kFont);
  label.SetFormat(skin_format::kWordBreak);
  label.SetLanguageId(0x0409);
  label.SetText(L"aaa bb cccc");
  PixelCanvas canvas(100, 100);
  label.Draw(&canvas);
  EXPECT_TRUE(label.LineWidths().empty()) << "measuring is off until asked";
  label.SetLineMeasuring(true);
  label.Draw(&canvas);
  // Laid out at 40 pixels: "aaa bb" (30) and "cccc" (20); measured width 30.
  EXPECT_EQ(label.LineWidths(), (std::vector<int>{30, 20}));
  label.SetText(L"a");
  label.Draw(&canvas);
  // One request yields one measurement. Later draws keep the old widths until measuring is asked
  // for again.
  EXPECT_EQ(label.LineWidths(), (std::vector<int>{30, 20})) << "not measured again unasked";
}

}  // namespace
