// Every page in every language, laid out with the widths of the font files
// the window's faces map to under Wine ("ArialMT" to Liberation Sans, the
// CJK face to WenQuanYi Micro Hei; scripts/wine/env.sh), measured with
// FreeType as Wine's GDI measures them: em height in pixels, hinted advances
// rounded to whole pixels, line height from the fonts' Windows ascent and
// descent. The table test names each text that does not fit its box, and
// each text with characters its face has no glyph for (Wine draws those as
// empty boxes; it does not fall back to another face here), at 100, 150 and
// 200 %: there the window measures in its fonts of the scaled heights, whose
// widths do not scale exactly with them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/language_table.h"
#include "config/localized_text.h"
#include "setup/page_texts_layout.h"
#include "setup/scaled_text_measure.h"
#include "setup/text_wrap.h"

namespace {

constexpr char kLatinFontFile[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr char kCjkFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The download site's name as the product answers it.
constexpr wchar_t kSiteName[] = L"orvane-downloader.example";
// What the failure picture shows, in window coordinates: the logo square
// at (156, 24) holds the mark from (70, 70) and the alert circle around
// (226, 226) of radius 37 with its white ring (resources/art/make-art).
const SkinRect kFailurePicture{156 + 70, 24 + 70, 156 + 264, 24 + 264};

// Glyph widths and line heights of one font file at whole-pixel em heights.
class FontFile {
 public:
  FontFile(FT_Library library, const char* path) {
    if (FT_New_Face(library, path, 0, &face_) != 0) face_ = nullptr;
  }
  ~FontFile() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  bool Loaded() const { return face_ != nullptr; }
  bool HasGlyph(wchar_t c) const { return FT_Get_Char_Index(face_, static_cast<FT_ULong>(c)) != 0; }

  int Advance(wchar_t c, int height) {
    const auto key = std::make_pair(c, height);
    const auto found = advances_.find(key);
    if (found != advances_.end()) return found->second;
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(height));
    int advance = 0;
    if (FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
      advance = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    advances_[key] = advance;
    return advance;
  }

  int LineHeight(int height) const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const double scale = static_cast<double>(height) / face_->units_per_EM;
    const int ascent = static_cast<int>(os2->usWinAscent * scale + 0.5);
    const int descent = static_cast<int>(os2->usWinDescent * scale + 0.5);
    return ascent + descent;
  }

 private:
  FT_Face face_ = nullptr;
  std::map<std::pair<wchar_t, int>, int> advances_;
};

// The window's faces: the skin face is the CJK font; the body face the
// Latin font, or the CJK font where BodyNeedsCjkFace says so.
class FontFileMeasure : public ITextMeasure {
 public:
  FontFileMeasure() {
    FT_Init_FreeType(&library_);
    latin_ = std::make_unique<FontFile>(library_, kLatinFontFile);
    cjk_ = std::make_unique<FontFile>(library_, kCjkFontFile);
  }
  ~FontFileMeasure() override {
    latin_.reset();
    cjk_.reset();
    FT_Done_FreeType(library_);
  }

  bool Loaded() const { return latin_->Loaded() && cjk_->Loaded(); }
  void SetCjkBody(bool cjk) { cjkBody_ = cjk; }

  int Width(const std::wstring& text, const PageFont& font) const override {
    FontFile& file = Primary(font);
    int width = 0;
    for (wchar_t c : text) width += file.Advance(c, font.height);
    return width;
  }

  bool HasGlyphs(const std::wstring& text, const PageFont& font) const {
    for (wchar_t c : text) {
      if (!Primary(font).HasGlyph(c)) return false;
    }
    return true;
  }

  int LineHeight(const PageFont& font) const override {
    return Primary(font).LineHeight(font.height);
  }

 private:
  FontFile& Primary(const PageFont& font) const {
    return font.face == PageFace::kBody && !cjkBody_ ? *latin_ : *cjk_;
  }

  FT_Library library_ = nullptr;
  std::unique_ptr<FontFile> latin_, cjk_;
  bool cjkBody_ = false;
};

int LanguageIdOf(const LanguageChoice& choice) {
  if (choice.primaryLanguage == LanguageChoice::kAny) return 0x0409;
  const int sublanguage = choice.sublanguage == LanguageChoice::kAny ? 1 : choice.sublanguage;
  return choice.primaryLanguage | (sublanguage << 10);
}

TEST(PageTextsFitTest, EveryTextFitsItsBoxInEveryLanguageAtEveryScale) {
  FontFileMeasure device;
  ASSERT_TRUE(device.Loaded()) << "the fonts Wine draws with: " << kLatinFontFile << ", "
                               << kCjkFontFile << " (fonts-liberation, fonts-wqy-microhei)";
  const LanguageChoiceList choices = AllLanguageChoices();
  for (int dpi : {96, 144, 192}) {
    const ScaledTextMeasure measure(device, DpiScale(dpi));
    std::set<std::string> seen;
    for (size_t i = 0; i < choices.count; ++i) {
      const LanguageChoice& choice = choices.rows[i];
      if (!seen.insert(choice.code).second) continue;  // Catalan reads the Spanish table
      SCOPED_TRACE(std::string(choice.code) + " at " + std::to_string(dpi) + " dpi");
      LocalizedTexts texts;
      texts.SetProductName(L"Orvane Downloader");
      texts.Load(LanguageIdOf(choice));
      device.SetCjkBody(BodyNeedsCjkFace(choice.code));
      const PagesLayout layout =
          LayOutPages(LoadPageTexts(texts, kSiteName), choice.metrics, kFailurePicture, measure);
      EXPECT_EQ(TextsThatDoNotFit(layout.placed, measure), std::vector<std::string>{});
      std::vector<std::string> withoutGlyphs;
      for (const PlacedText& placed : layout.placed) {
        if (!device.HasGlyphs(placed.text, placed.font)) withoutGlyphs.push_back(placed.name);
      }
      EXPECT_EQ(withoutGlyphs, std::vector<std::string>{});
    }
    EXPECT_EQ(seen.size(), 16u);
  }
}

// The link follows its label by the gap, wherever the language's metric
// would have put it: no wide hole after a short label.
TEST(PageTextsFitTest, LinksFollowTheirLabelsByTheGap) {
  FontFileMeasure measure;
  ASSERT_TRUE(measure.Loaded());
  for (int languageId : {0x0419, 0x041D, 0x0409, 0x0411}) {
    LocalizedTexts texts;
    texts.Load(languageId);
    const PageTexts page = LoadPageTexts(texts, kSiteName);
    const PagesLayout layout =
        LayOutPages(page, ChooseLanguage(languageId).metrics, kFailurePicture, measure);
    for (const OptionRow* row : {&layout.accept, &layout.join}) {
      const std::wstring& label = row == &layout.accept ? page.accept : page.join;
      const int labelEnd = row->check.left + kCheckTextOffset +
                           measure.Width(label, PageFont{PageFace::kSkin, row->fontHeight});
      EXPECT_EQ(row->link.left - labelEnd, kLabelGap) << languageId;
    }
  }
}

// The failure text breaks only between words: the site name stays whole.
TEST(PageTextsFitTest, FailureTextKeepsTheSiteNameOnOneLine) {
  FontFileMeasure measure;
  ASSERT_TRUE(measure.Loaded());
  LocalizedTexts texts;
  texts.Load(0x0409);
  const PagesLayout layout = LayOutPages(LoadPageTexts(texts, kSiteName),
                                         ChooseLanguage(0x0409).metrics, kFailurePicture, measure);
  ASSERT_GE(layout.failureLines.size(), 2u);
  bool whole = false;
  for (const std::wstring& line : layout.failureLines) {
    if (line.find(kSiteName) != std::wstring::npos) whole = true;
  }
  EXPECT_TRUE(whole);
}

}  // namespace
