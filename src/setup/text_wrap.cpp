#include "setup/text_wrap.h"

namespace {

// Punctuation that never begins a line (it stays with the text before it).
bool ClosesLine(wchar_t c) {
  static const std::wstring kClosing =
      L"\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\u300D\u300F\uFF09\u3009\u300B,.!?:;)";
  return kClosing.find(c) != std::wstring::npos;
}

// The pieces a line may break between: each blank-separated word, and
// inside a word each CJK character on its own (with any closing punctuation
// that follows it). `spaceBefore` says whether a blank preceded the piece.
struct Piece {
  std::wstring text;
  bool spaceBefore = false;
};

std::vector<Piece> SplitPieces(const std::wstring& text) {
  std::vector<Piece> pieces;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L' ') {
      space = true;
      continue;
    }
    const bool startsPiece = pieces.empty() || space || (IsCjkCharacter(c) && !ClosesLine(c)) ||
                             (IsCjkCharacter(pieces.back().text.back()) && !ClosesLine(c));
    if (startsPiece) {
      pieces.push_back(Piece{std::wstring(1, c), space});
    } else {
      pieces.back().text += c;
    }
    space = false;
  }
  return pieces;
}

}  // namespace

bool IsCjkCharacter(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

std::vector<std::wstring> WrapText(const std::wstring& text, int maxWidth,
                                   const std::function<int(const std::wstring&)>& widthOf) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (const Piece& piece : SplitPieces(text)) {
    if (line.empty()) {
      line = piece.text;
      continue;
    }
    const std::wstring longer = line + (piece.spaceBefore ? L" " : L"") + piece.text;
    if (widthOf(longer) <= maxWidth) {
      line = longer;
    } else {
      lines.push_back(line);
      line = piece.text;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
