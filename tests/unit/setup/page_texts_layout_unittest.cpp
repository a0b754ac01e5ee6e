#include "setup/page_texts_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each character as wide as the font is high, half that in the body face;
// lines 4 pixels taller than the font.
class FakeMeasure : public ITextMeasure {
 public:
  int Width(const std::wstring& text, const PageFont& font) const override {
    const int perChar = font.face == PageFace::kBody ? font.height / 2 : font.height;
    return static_cast<int>(text.size()) * perChar;
  }
  int LineHeight(const PageFont& font) const override { return font.height + 4; }
};

PageTexts ShortTexts() {
  PageTexts texts;
  texts.install = L"Go";
  texts.tryAgain = L"Again";
  texts.startProduct = L"Start";
  texts.custom = L"More";
  texts.countdown = L"30";
  texts.accept = L"Ok";
  texts.license = L"Terms";
  texts.desktop = L"Icon";
  texts.runAfter = L"Run";
  texts.join = L"Join";
  texts.privacy = L"Privacy";
  texts.downloading = L"Loading";
  texts.checking = L"Checking";
  texts.gathering = L"Asking";
  texts.failure = L"It failed at site-name.example today.";
  return texts;
}

const LayoutMetrics kMetrics = {75, 165, 55, 320, 240, 180};
const SkinRect kPicture{226, 94, 420, 288};

TEST(PageTextsLayout, ShortTextsKeepTheFullFontAndFitEverywhere) {
  const FakeMeasure measure;
  const PagesLayout layout = LayOutPages(ShortTexts(), kMetrics, kPicture, measure);
  EXPECT_EQ(layout.accept.fontHeight, kOptionFontHeight);
  // "Ok" is 28 pixels: the link starts the gap behind it, not at the metric.
  EXPECT_EQ(layout.accept.link.left, kOptionsLeft + kCheckTextOffset + 28 + kLabelGap);
  // The link keeps the metric's width as its clickable part.
  EXPECT_EQ(layout.accept.link.Width(), 165);
  // A check box without a link has the row up to the options' right edge.
  EXPECT_EQ(layout.runAfter.check.right, kOptionsRight);
  EXPECT_TRUE(layout.runAfter.link.Width() == 0);
  EXPECT_EQ(TextsThatDoNotFit(layout.placed, measure), std::vector<std::string>{});
}

TEST(PageTextsLayout, LongTextsShrinkUntilTheyFitOrAreNamed) {
  const FakeMeasure measure;
  PageTexts texts = ShortTexts();
  // 40 characters: 560 pixels at 14, more than the row's 538; 520 at 13.
  texts.runAfter = std::wstring(40, L'r');
  // Label and link together need 45 characters: at 11 pixels 495 + 8 + 20.
  texts.join = std::wstring(20, L'j');
  texts.privacy = std::wstring(25, L'p');
  // Too long for any size: named.
  texts.desktop = std::wstring(60, L'd');
  const PagesLayout layout = LayOutPages(texts, kMetrics, kPicture, measure);
  EXPECT_EQ(layout.runAfter.fontHeight, 13);
  EXPECT_EQ(layout.join.fontHeight, 11);
  EXPECT_LE(layout.join.link.right, kOptionsRight);
  const std::vector<std::string> misfits = TextsThatDoNotFit(layout.placed, measure);
  ASSERT_EQ(misfits.size(), 1u);
  EXPECT_EQ(misfits[0].rfind("custom page: desktop-shortcut label: ", 0), 0u) << misfits[0];
}

TEST(PageTextsLayout, FailureTextLinesAreCentredUnderThePicture) {
  const FakeMeasure measure;
  PageTexts texts = ShortTexts();
  texts.failure = std::wstring(60, L'a') + L" " + std::wstring(70, L'b') + L" site-name.example.";
  // A short picture leaves room for three lines.
  const SkinRect picture{226, 94, 420, 200};
  const PagesLayout layout = LayOutPages(texts, kMetrics, picture, measure);
  // 562 pixels of room: the first word is 420 pixels, the second with the
  // name 623.
  ASSERT_EQ(layout.failureLines.size(), 3u);
  EXPECT_EQ(layout.failureLines[2], L"site-name.example.");
  EXPECT_EQ(layout.failureFont.height, kBodyFontHeight);
  EXPECT_GE(layout.failureBox.top, picture.bottom);
  EXPECT_LE(layout.failureBox.bottom, kSetupDesignHeight - kBandHeight);
  EXPECT_EQ(layout.failureBox.Height(), 3 * layout.failureLineHeight);
}

}  // namespace
