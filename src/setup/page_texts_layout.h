// Where the setup window's pages put their texts, for the language's texts
// and the widths its fonts give them, computed without Windows. The window
// lays its controls out with it (measuring with its GDI fonts), and the text
// fit test runs it for every language with the metrics of the font files the
// window's faces map to; every text it places is listed with its box, so a
// text that does not fit is named.
#pragma once
#include <string>
#include <vector>

#include "config/language_table.h"
#include "setup/page_layout.h"
#include "setup/setup_window.h"
#include "ui/skin_types.h"

// The faces of the pages: the skin's CJK-capable face (buttons, options,
// countdown line), and the body face of the download texts and the failure
// text (a Latin face, or the CJK face where the texts are Japanese).
enum class PageFace { kSkin, kBody };

// True when the body texts of the language with this code need the CJK
// face: the Latin face has no kana, kanji or hanzi (the Japanese and both
// Chinese tables).
bool BodyNeedsCjkFace(const std::string& languageCode);

struct PageFont {
  PageFace face = PageFace::kSkin;
  int height = 0;  // design pixels (the em height)
};

// Text widths in the window's fonts.
class ITextMeasure {
 public:
  virtual ~ITextMeasure() = default;
  // Width of `text` drawn on one line.
  virtual int Width(const std::wstring& text, const PageFont& font) const = 0;
  // Distance from one line's top to the next one's.
  virtual int LineHeight(const PageFont& font) const = 0;
};

// The texts the pages draw, in the chosen language (LoadPageTexts).
struct PageTexts {
  std::wstring install, tryAgain, startProduct;  // the install button on its pages
  std::wstring custom;                           // the custom-options switch
  std::wstring countdown;                        // with the seconds filled in
  std::wstring accept, license, desktop, runAfter, join, privacy;
  std::wstring downloading, checking, gathering;
  std::wstring failure;  // with the download site's name
};

// One text where a page draws it: what the fit check compares.
struct PlacedText {
  std::string name;  // "custom page: start-after label"
  std::wstring text;
  SkinRect box;  // the room the text has
  PageFont font;
  bool wrapped = false;  // drawn on as many lines as the box's height holds
};

// A check box with its label drawn `kCheckTextOffset` right of its left
// edge, and the link that follows some of them on the same line.
struct OptionRow {
  SkinRect check;
  SkinRect link;  // empty for a check box without a link
  int fontHeight = 0;
};

struct PagesLayout {
  OptionRow accept, desktop, runAfter, join;  // accept and join carry the links
  // How wide the install button may grow on the welcome page: up to the
  // custom switch's label.
  int installMaxWidth = 0;
  // The failure text: its lines, the rectangle they are centred in, and
  // the font they fit at.
  std::vector<std::wstring> failureLines;
  SkinRect failureBox;
  PageFont failureFont;
  int failureLineHeight = 0;
  // Every text above and those of fixed places, with their boxes.
  std::vector<PlacedText> placed;
};

// Geometry shared with the window (design pixels of the page, whose size is
// the window's: kSetupDesignWidth x kSetupDesignHeight).
constexpr int kBandHeight = 67;  // the light band at the page's bottom
constexpr int kOptionsLeft = 44;
constexpr int kCheckTextOffset = 20;  // a check box's label from its left edge
constexpr int kLabelGap = 8;          // between a label and the link after it
constexpr int kOptionsRight = kSetupDesignWidth - 20;
constexpr int kOptionFontHeight = 14;
constexpr int kBodyFontHeight = 14;
constexpr int kButtonFontHeight = 27;  // 20 pt
constexpr int kSmallestFontHeight = 11;
constexpr int kButtonPadding = 10;  // around the install button's text
// The install button's place on the welcome page and its text's room.
SkinRect InstallButtonBase(const LayoutMetrics& metrics);

// The layout of every page for `texts` with the language's `metrics`;
// `failurePicture` is what the failure picture shows, in window coordinates
// (empty when unknown).
PagesLayout LayOutPages(const PageTexts& texts, const LayoutMetrics& metrics,
                        const SkinRect& failurePicture, const ITextMeasure& measure);

// The install button for `text`, centred on `base`, at most `maxWidth` wide,
// and its text's room inside the padding.
ButtonFit FitInstallButtonText(const std::wstring& text, const SkinRect& base, int maxWidth,
                               const ITextMeasure& measure);

class LocalizedTexts;
// The pages' texts from `texts`: the countdown at its first second, the
// failure text with `siteName` in it.
PageTexts LoadPageTexts(LocalizedTexts& texts, const std::wstring& siteName);

// The texts of `placed` wider (or, wrapped, taller) than their boxes, each as
// "<name>: "<text>" (<needed> > <room>)", the text in UTF-8.
std::vector<std::string> TextsThatDoNotFit(const std::vector<PlacedText>& placed,
                                           const ITextMeasure& measure);
