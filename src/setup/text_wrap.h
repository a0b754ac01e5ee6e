// Line breaking of the setup window's wrapped texts, computed without
// Windows. A line breaks at a blank or next to a CJK character (ideographs,
// kana, full-width forms), never inside a word of other characters: a host
// name such as "orvane-downloader.example" stays whole, where the system's
// word break would split it after its hyphen.
#pragma once
#include <functional>
#include <string>
#include <vector>

// The lines of `text` no wider than `maxWidth` by `widthOf` (the width of one
// line's text). The blanks at a break are dropped. A word wider than
// `maxWidth` stands alone on its line (and is wider than asked).
std::vector<std::wstring> WrapText(const std::wstring& text, int maxWidth,
                                   const std::function<int(const std::wstring&)>& widthOf);

// True for characters between which a line may break without a blank.
bool IsCjkCharacter(wchar_t c);
