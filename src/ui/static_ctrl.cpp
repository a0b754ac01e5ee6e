/*
 * Draws a label's picture and text and, when asked, measures the widths of the lines its text
 * wraps into. Draw first measures the wrapped text in the control's rectangle. Only when line
 * measuring is switched on does it pass that measured width to MeasureLines. MeasureLines splits
 * the text into characters or space-separated words, and FillLines packs them greedily. The flag
 * clears itself, so the widths come from one drawing and are kept until measuring is switched on
 * again.
 */
#include "ui/static_ctrl.h"

#include <memory>

#include "system/user_language.h"

namespace {

constexpr int kLangChinese = 0x04;
constexpr int kLangJapanese = 0x11;

// Greedy filling: a piece starts a new line when the line would grow past
// the width; a piece wider than the width stands on a line of its own.
std::vector<int> FillLines(ISkinCanvas& canvas, const std::vector<std::wstring>& pieces,
                           const std::wstring& joint, SkinFont font, int width) {
  std::vector<int> widths;
  std::wstring line;
  for (const std::wstring& piece : pieces) {
    const std::wstring candidate = line.empty() ? piece : line + joint + piece;
    // The first piece of a line is always taken, so an over-wide piece still gets a line; at a
    // width fitting only "ab", pieces "ab" and "cd" joined by a space give two widths.
    if (!line.empty() && canvas.TextWidth(candidate, font) > width) {
      widths.push_back(canvas.TextWidth(line, font));
      line = piece;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) widths.push_back(canvas.TextWidth(line, font));
  return widths;
}

}  // namespace

std::vector<int> MeasureLines(ISkinCanvas& canvas, const std::wstring& text, SkinFont font,
                              int width, uint16_t systemLanguageId) {
  // Text that fits whole gives one width without any splitting.
  const int whole = canvas.TextWidth(text, font);
  if (whole <= width) return {whole};
  // The primary language decides: every Chinese and Japanese locale breaks
  // between characters, whatever its sublanguage.
  const int primary = systemLanguageId & 0x3FF;
  std::vector<std::wstring> pieces;
  if (text.find(L' ') == std::wstring::npos || primary == kLangChinese ||
      primary == kLangJapanese) {
    // Each character becomes a piece joined with nothing, so a line can break between any two.
    for (wchar_t c : text) pieces.emplace_back(1, c);
    return FillLines(canvas, pieces, L"", font, width);
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t space = text.find(L' ', start);
    if (space == std::wstring::npos) space = text.size();
    // Runs of spaces and leading or trailing spaces give no empty pieces; the loop goes on to
    // start == size so the last word is taken.
    if (space > start) pieces.push_back(text.substr(start, space - start));
    start = space + 1;
  }
  return FillLines(canvas, pieces, L" ", font, width);
}

int StaticCtrl::Draw(ISkinCanvas* canvas) {
  std::unique_ptr<ISkinCanvas> own;
  if (canvas == nullptr && owner_ != nullptr) {
    own = owner_->OpenCanvas();
    canvas = own.get();
  }
  // Visibility is checked only after an owned canvas is opened; 0 means nothing was drawn.
  if (!visible_ || canvas == nullptr) return 0;
  if (drawBitmap_) BlitInRect(canvas, stateBitmaps_[0]);
  if (text_.empty()) return 1;
  const SkinRect rect = rect_.ToSkinRect();
  SkinRect measured = canvas->MeasureText(text_, rect, format_ | skin_format::kCalcRect, font_);
  if (measureLines_) {
    measureLines_ = false;
    const uint16_t language = languageId_ != 0 ? languageId_ : GetSystemDefaultLanguageId();
    // Lines are measured against the width the wrapped text actually took, not the control's
    // rectangle.
    lineWidths_ = MeasureLines(*canvas, text_, font_, measured.Width(), language);
  }
  SkinRect target = rect;
  if ((format_ & skin_format::kEditControl) && measured.Height() < rect.Height()) {
    // Half the spare height moves the text down; the measured rectangle moves with it, so
    // textRect_ matches what is drawn.
    const int shift = (rect.Height() - measured.Height()) / 2;
    target.top += shift;
    measured.top += shift;
    measured.bottom += shift;
  }
  canvas->DrawText(text_, target, format_, textColor_, font_);
  textRect_ = measured;
  return 1;
}
