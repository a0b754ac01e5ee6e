// Layout of the setup window's text-bound controls and of the failure text.
#include "setup/page_layout.h"

#include <gtest/gtest.h>

namespace {

// A face whose every character is half as wide as the font is high.
std::function<int(int)> WidthOf(const std::wstring& text) {
  return [text](int height) { return static_cast<int>(text.size()) * height / 2; };
}

TEST(PageLayout, TheInstallButtonGrowsForItsTextThenItsFontShrinks) {
  // The install button of the 622-pixel window: metric 180, room up to 300.
  const SkinRect base{221, 354, 401, 394};
  struct Case {
    const wchar_t* text;
    SkinRect rect;
    int font;
  } cases[] = {
      // "Install" at 27 px is 94 wide: the metric's width stays, full font.
      {L"Install", base, 27},
      // 20 characters: 270 + 2 x 8 = 286 wide, still the full font.
      {L"Installieren klicken", SkinRect{168, 354, 454, 394}, 27},
      // 26 characters need 351 + 16: the button stops at 300 and the font
      // shrinks to 21 (26 x 21 / 2 = 273 <= 284).
      {L"Installation jetzt starten", SkinRect{161, 354, 461, 394}, 21},
  };
  for (const Case& k : cases) {
    const ButtonFit fit = FitCentredButton(base, 300, 8, 27, 12, WidthOf(k.text));
    EXPECT_EQ(fit.rect, k.rect) << k.text;
    EXPECT_EQ(fit.fontHeight, k.font) << k.text;
    EXPECT_LE(WidthOf(k.text)(fit.fontHeight) + 16, fit.rect.Width()) << k.text;
  }
  // Nothing fits at all: the smallest font, the widest button.
  const ButtonFit tight = FitCentredButton(base, 300, 8, 27, 12, WidthOf(std::wstring(60, L'x')));
  EXPECT_EQ(tight.fontHeight, 12);
  EXPECT_EQ(tight.rect.Width(), 300);
}

TEST(PageLayout, PictureContentIgnoresTheLightBackground) {
  std::vector<uint32_t> pixels(10 * 8, 0xFFFFFF);
  pixels[2 * 10 + 3] = 0x808080;  // (3, 2)
  pixels[6 * 10 + 7] = 0xF0F0EF;  // (7, 6): one channel just below light
  pixels[7 * 10 + 9] = 0xF5F5F5;  // light enough: background
  EXPECT_EQ(PictureContentBounds(pixels, 10, 8), (SkinRect{3, 2, 8, 7}));
  EXPECT_EQ(PictureContentBounds(std::vector<uint32_t>(80, 0xFFFFFFFF), 10, 8), SkinRect{});
  EXPECT_EQ(PictureContentBounds(pixels, 10, 9), SkinRect{});  // too few pixels
}

TEST(PageLayout, TheFailureTextLiesBetweenPictureAndBand) {
  // The failure picture's content on the window ends at 281; the band
  // starts at 338.
  EXPECT_EQ(FailureTextRect(SkinRect{226, 93, 413, 281}, 622, 338, 30, 6, 36),
            (SkinRect{30, 287, 592, 332}));
  // A picture reaching lower leaves at least the minimum height, above the
  // band.
  EXPECT_EQ(FailureTextRect(SkinRect{226, 93, 413, 320}, 622, 338, 30, 6, 36),
            (SkinRect{30, 296, 592, 332}));
  // No picture content: the minimum height above the band.
  EXPECT_EQ(FailureTextRect(SkinRect{}, 622, 338, 30, 6, 36), (SkinRect{30, 296, 592, 332}));
}

TEST(PageLayout, FontHeightIsTheLargestThatFits) {
  EXPECT_EQ(FitFontHeight(27, 12, [](int h) { return h <= 20; }), 20);
  EXPECT_EQ(FitFontHeight(27, 12, [](int) { return true; }), 27);
  EXPECT_EQ(FitFontHeight(27, 12, [](int) { return false; }), 12);
}

}  // namespace
