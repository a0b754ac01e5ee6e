/*
 * Works out where each setup page draws its texts, and at what font height, using only an
 * ITextMeasure for widths and line heights. LayOutPages builds the four option rows and places
 * their labels and links. It then sizes the three install buttons around one shared base, places
 * the fixed status lines and wraps the failure text. Each placement is appended to
 * PagesLayout::placed through Place. TextsThatDoNotFit later measures that list again and reports
 * every text whose width, or wrapped height, is larger than its box. LoadPageTexts fills the
 * PageTexts that all of these read.
 */
#include "setup/page_texts_layout.h"

#include <algorithm>
#include <cstdint>

#include "config/download_site_text.h"
#include "config/localized_text.h"
#include "setup/text_wrap.h"

namespace {

constexpr int kRowHeight = 20;
// The custom switch's label ends this far right of its box's left edge
// (kSetupDesignWidth - 148), right-aligned up to the chevron.
constexpr int kCustomLeft = kSetupDesignWidth - 148;
// With both constants the label ends at kSetupDesignWidth - 38, and LayOutPages right-aligns the
// measured text against that edge.
constexpr int kCustomLabelEnd = kCustomLeft + 110;
// The failure text keeps this far from the window's sides, and this far
// from the picture above and the band below; it has at least this height.
constexpr int kFailureMargin = 30;
constexpr int kFailureGap = 6;
constexpr int kFailureMinHeight = 36;

SkinRect Row(int top, int left, int right) { return SkinRect{left, top, right, top + kRowHeight}; }

// The label's room in a check box.
SkinRect LabelBox(const SkinRect& check) {
  // Same row with its left edge moved past the box by kCheckTextOffset, so a check starting at 44
  // gives its label room from 64 to the row's right edge.
  return SkinRect{check.left + kCheckTextOffset, check.top, check.right, check.bottom};
}

// A check box alone on its row: its label may use the row up to the
// options' right edge, in the largest option font that fits.
OptionRow CheckRow(const std::wstring& label, int top, const ITextMeasure& measure) {
  OptionRow row;
  row.check = Row(top, kOptionsLeft, kOptionsRight);
  // The check spans kOptionsLeft to kOptionsRight at every height, so the label's room is measured
  // once; only the font height is fitted.
  const int room = LabelBox(row.check).Width();
  row.fontHeight = FitFontHeight(kOptionFontHeight, kSmallestFontHeight, [&](int height) {
    return measure.Width(label, PageFont{PageFace::kSkin, height}) <= room;
  });
  return row;
}

// A check box whose label is followed by a link: the link starts a gap
// after the label as the font draws it (the language's metric only says
// how wide the link's clickable part is at least), both in the largest
// option font at which the pair fits the row.
OptionRow CheckAndLinkRow(const std::wstring& label, const std::wstring& link, int linkMetric,
                          int top, const ITextMeasure& measure) {
  OptionRow row;
  // Measures label and link at one height; it is used inside the fit test and again at the chosen
  // height, because the widths at that height fix where the link starts.
  auto widths = [&](int height, int& labelWidth, int& linkWidth) {
    const PageFont font{PageFace::kSkin, height};
    labelWidth = measure.Width(label, font);
    linkWidth = measure.Width(link, font);
  };
  row.fontHeight = FitFontHeight(kOptionFontHeight, kSmallestFontHeight, [&](int height) {
    int labelWidth = 0, linkWidth = 0;
    widths(height, labelWidth, linkWidth);
    // The pair fits when the label's start (44 + 20 = 64), the label, the 8-pixel gap and the link
    // together end at or before kOptionsRight.
    return kOptionsLeft + kCheckTextOffset + labelWidth + kLabelGap + linkWidth <= kOptionsRight;
  });
  int labelWidth = 0, linkWidth = 0;
  widths(row.fontHeight, labelWidth, linkWidth);
  // The check's area ends where the link's begins: a 150-pixel label gives 44 + 20 + 150 + 8 =
  // 222.
  const int split = kOptionsLeft + kCheckTextOffset + labelWidth + kLabelGap;
  row.check = Row(top, kOptionsLeft, split);
  // The link box is the wider of the language's metric and the measured link plus 4, cut at
  // kOptionsRight: a metric of 80 and a link of 50 give split + 80.
  const int linkRight = std::min(split + std::max(linkMetric, linkWidth + 4), kOptionsRight);
  row.link = Row(top, split, linkRight);
  return row;
}

void Place(PagesLayout& layout, const std::string& name, const std::wstring& text,
           const SkinRect& box, const PageFont& font, bool wrapped = false) {
  // Entries are appended in call order, and each name identifies its text in the misfit messages.
  layout.placed.push_back(PlacedText{name, text, box, font, wrapped});
}

// Encodes each wchar_t by its numeric value as one, two or three UTF-8 bytes (U+00E9 gives 0xC3
// 0xA9); it is used only to print texts in the misfit messages.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t w : text) {
    const auto c = static_cast<uint32_t>(w);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void PlaceOptions(PagesLayout& layout, const PageTexts& texts) {
  // Labels get LabelBox rooms that start past their check boxes, and links use their own
  // rectangles; each label and link share their row's fitted height.
  auto font = [](const OptionRow& row) { return PageFont{PageFace::kSkin, row.fontHeight}; };
  Place(layout, "custom page: agreement label", texts.accept, LabelBox(layout.accept.check),
        font(layout.accept));
  Place(layout, "custom page: licence link", texts.license, layout.accept.link,
        font(layout.accept));
  Place(layout, "custom page: desktop-shortcut label", texts.desktop,
        LabelBox(layout.desktop.check), font(layout.desktop));
  Place(layout, "custom page: start-after label", texts.runAfter, LabelBox(layout.runAfter.check),
        font(layout.runAfter));
  Place(layout, "custom page: programme label", texts.join, LabelBox(layout.join.check),
        font(layout.join));
  Place(layout, "custom page: privacy link", texts.privacy, layout.join.link, font(layout.join));
}

void LayOutFailureText(PagesLayout& layout, const PageTexts& texts, const SkinRect& picture,
                       const ITextMeasure& measure) {
  // The top of the bottom band, kSetupDesignHeight - kBandHeight, is passed as the lowest edge the
  // room may reach.
  const SkinRect room =
      FailureTextRect(picture, kSetupDesignWidth, kSetupDesignHeight - kBandHeight, kFailureMargin,
                      kFailureGap, kFailureMinHeight);
  // Wraps the failure text to the room's width at one body-font height; the final lines come from
  // this same call, so they match the lines that were tested.
  auto linesAt = [&](int height) {
    const PageFont font{PageFace::kBody, height};
    return WrapText(texts.failure, room.Width(),
                    [&](const std::wstring& line) { return measure.Width(line, font); });
  };
  const int height = FitFontHeight(kBodyFontHeight, kSmallestFontHeight, [&](int h) {
    const PageFont font{PageFace::kBody, h};
    const std::vector<std::wstring> lines = linesAt(h);
    // A height passes only if every wrapped line is no wider than the room and the line count
    // times the line height fits the room's height.
    const bool narrow = std::all_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
      return measure.Width(line, font) <= room.Width();
    });
    return narrow && static_cast<int>(lines.size()) * measure.LineHeight(font) <= room.Height();
  });
  layout.failureFont = PageFont{PageFace::kBody, height};
  layout.failureLines = linesAt(height);
  layout.failureLineHeight = measure.LineHeight(layout.failureFont);
  // Centred in the room.
  const int used = static_cast<int>(layout.failureLines.size()) * layout.failureLineHeight;
  // The box starts as the whole room and shrinks around the lines when they leave space: a room
  // 100 high with 3 lines of 18 gives used = 54, the top moved down by 23 and the bottom at top +
  // 54; lines that fill or overflow the room keep the whole room.
  layout.failureBox = room;
  if (used < room.Height()) {
    layout.failureBox.top += (room.Height() - used) / 2;
    layout.failureBox.bottom = layout.failureBox.top + used;
  }
  // Each line is placed unwrapped with the whole room as its box, so each line's width is checked;
  // the text is then placed once more as wrapped, so its total height is checked too.
  for (size_t i = 0; i < layout.failureLines.size(); ++i) {
    Place(layout, "failure page: text line " + std::to_string(i + 1), layout.failureLines[i], room,
          layout.failureFont);
  }
  Place(layout, "failure page: text", texts.failure, room, layout.failureFont, true);
}

void PlaceButton(PagesLayout& layout, const std::string& name, const std::wstring& text,
                 const SkinRect& base, int maxWidth, const ITextMeasure& measure) {
  // The text's room is the fitted button less kButtonPadding on each side, in the font height that
  // the fit chose.
  const ButtonFit fit = FitInstallButtonText(text, base, maxWidth, measure);
  const SkinRect room{fit.rect.left + kButtonPadding, fit.rect.top, fit.rect.right - kButtonPadding,
                      fit.rect.bottom};
  Place(layout, name, text, room, PageFont{PageFace::kSkin, fit.fontHeight});
}

}  // namespace

bool BodyNeedsCjkFace(const std::string& languageCode) {
  // An exact, case-sensitive match on three codes; any other code, an empty one included, keeps
  // the Latin face.
  return languageCode == "JPN" || languageCode == "CHS" || languageCode == "CHT";
}

SkinRect InstallButtonBase(const LayoutMetrics& metrics) {
  // The box is centred horizontally with width metrics[4] and is 40 pixels tall, ending 11 above
  // the window's bottom: a width of 160 puts its edges 80 pixels on each side of kSetupDesignWidth
  // / 2.
  const int m4 = metrics[4];
  return SkinRect{(kSetupDesignWidth - m4) / 2, kSetupDesignHeight - 51,
                  (kSetupDesignWidth + m4) / 2, kSetupDesignHeight - 11};
}

ButtonFit FitInstallButtonText(const std::wstring& text, const SkinRect& base, int maxWidth,
                               const ITextMeasure& measure) {
  // FitCentredButton receives the base, the width cap, the padding and the font-height range, plus
  // a callback that measures the text in the skin face at a candidate height.
  return FitCentredButton(base, maxWidth, kButtonPadding, kButtonFontHeight, kSmallestFontHeight,
                          [&](int height) {
                            return measure.Width(text, PageFont{PageFace::kSkin, height});
                          });
}

PagesLayout LayOutPages(const PageTexts& texts, const LayoutMetrics& metrics,
                        const SkinRect& failurePicture, const ITextMeasure& measure) {
  PagesLayout layout;
  // The row tops are offsets of 8, 79, 109 and 139 from kSetupDesignHeight; the accept and join
  // rows take their links' least widths from metrics[1] and metrics[3].
  layout.accept =
      CheckAndLinkRow(texts.accept, texts.license, metrics[1], kSetupDesignHeight + 8, measure);
  layout.desktop = CheckRow(texts.desktop, kSetupDesignHeight + 79, measure);
  layout.runAfter = CheckRow(texts.runAfter, kSetupDesignHeight + 109, measure);
  layout.join =
      CheckAndLinkRow(texts.join, texts.privacy, metrics[3], kSetupDesignHeight + 139, measure);
  // This must come after the four rows are built, because PlaceOptions reads their rectangles and
  // fitted heights.
  PlaceOptions(layout, texts);

  const PageFont option{PageFace::kSkin, kOptionFontHeight};
  // Right-aligns the label against kCustomLabelEnd using its width at the full option height, not
  // at a fitted height.
  const int customLabelLeft = kCustomLabelEnd - measure.Width(texts.custom, option);
  Place(layout, "welcome page: custom switch", texts.custom,
        SkinRect{kSetupDesignWidth / 2, kSetupDesignHeight - 46, kCustomLabelEnd,
                 kSetupDesignHeight - 20},
        option);
  // The button is centred on kSetupDesignWidth / 2, so each half may reach customLabelLeft less
  // the 8-pixel gap: for an even width W, a 60-pixel label gives customLabelLeft = W - 98 and a
  // cap of 2 * (W/2 - 106) = W - 212.
  layout.installMaxWidth = 2 * (customLabelLeft - kLabelGap - kSetupDesignWidth / 2);
  const SkinRect base = InstallButtonBase(metrics);
  PlaceButton(layout, "welcome page: install button", texts.install, base, layout.installMaxWidth,
              measure);
  // Nothing stands beside the button on the failure page; the finished
  // page's button is 200 pixels wider and has the whole band.
  PlaceButton(layout, "failure page: install button", texts.tryAgain, base, kSetupDesignWidth - 40,
              measure);
  // The finished page's button widens by 100 on each side only while the base is narrower than
  // kSetupDesignWidth - 100; otherwise it keeps the welcome page's base.
  const SkinRect wide{base.left - 100, base.top, base.right + 100, base.bottom};
  PlaceButton(layout, "finished page: install button", texts.startProduct,
              base.Width() < kSetupDesignWidth - 100 ? wide : base, kSetupDesignWidth - 40,
              measure);

  // The status lines have fixed boxes and fonts and are placed only so the fit check measures
  // them; the checking and gathering lines share a box that is wider than the downloading line's.
  Place(layout, "welcome page: countdown line", texts.countdown,
        SkinRect{3, kSetupDesignHeight - 94, kSetupDesignWidth - 3, kSetupDesignHeight - 57},
        option);
  const PageFont body{PageFace::kBody, kBodyFontHeight};
  Place(layout, "download page: downloading line", texts.downloading,
        SkinRect{120, kSetupDesignHeight - 47, kSetupDesignWidth - 120, kSetupDesignHeight - 27},
        body);
  Place(layout, "download page: checking line", texts.checking,
        SkinRect{40, kSetupDesignHeight - 47, kSetupDesignWidth - 40, kSetupDesignHeight - 27},
        body);
  Place(layout, "download page: gathering line", texts.gathering,
        SkinRect{40, kSetupDesignHeight - 47, kSetupDesignWidth - 40, kSetupDesignHeight - 27},
        body);
  LayOutFailureText(layout, texts, failurePicture, measure);
  return layout;
}

std::vector<std::string> TextsThatDoNotFit(const std::vector<PlacedText>& placed,
                                           const ITextMeasure& measure) {
  std::vector<std::string> misfits;
  for (const PlacedText& t : placed) {
    int needed = 0, room = 0;
    // Unwrapped texts compare their one-line width with the box's width; wrapped texts are wrapped
    // as LayOutFailureText wraps them, and their line count times line height is compared with the
    // box's height.
    if (!t.wrapped) {
      needed = measure.Width(t.text, t.font);
      room = t.box.Width();
    } else {
      const std::vector<std::wstring> lines =
          WrapText(t.text, t.box.Width(),
                   [&](const std::wstring& line) { return measure.Width(line, t.font); });
      needed = static_cast<int>(lines.size()) * measure.LineHeight(t.font);
      room = t.box.Height();
    }
    if (needed <= room) continue;
    // Produces, for example, name: "text" (130 > 120), using the measured need and the room.
    misfits.push_back(t.name + ": \"" + Utf8(t.text) + "\" (" + std::to_string(needed) + " > " +
                      std::to_string(room) + ")");
  }
  return misfits;
}

PageTexts LoadPageTexts(LocalizedTexts& texts, const std::wstring& siteName) {
  PageTexts page;
  page.install = texts.Lookup(TextId::kClickToInstall);
  page.tryAgain = texts.Lookup(TextId::kTryAgain);
  page.startProduct = texts.Lookup(TextId::kStartProduct);
  page.custom = texts.Lookup(TextId::kCustom);
  page.countdown = texts.Lookup(TextId::kCountdown);
  // Only the first "XXX" is replaced, by 30; a text without it is kept as it was looked up.
  const size_t seconds = page.countdown.find(L"XXX");
  if (seconds != std::wstring::npos) page.countdown.replace(seconds, 3, L"30");
  page.accept = texts.Lookup(TextId::kAccept);
  page.license = texts.Lookup(TextId::kUserLicenseAgreement);
  page.desktop = texts.Lookup(TextId::kCreateDesktopShortcut);
  page.runAfter = texts.Lookup(TextId::kStartAfterInstall);
  page.join = texts.Lookup(TextId::kJoin);
  page.privacy = texts.Lookup(TextId::kImprovementProgram);
  page.downloading = texts.Lookup(TextId::kDownloadingSetupFile);
  page.checking = texts.Lookup(TextId::kCheckingData);
  page.gathering = texts.Lookup(TextId::kGatheringInformation);
  page.failure = ReplaceDownloadSiteName(texts.Lookup(TextId::kDownloadFailed), siteName);
  return page;
}
