#include "setup/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character 1 pixel wide.
int Length(const std::wstring& text) { return static_cast<int>(text.size()); }

TEST(TextWrap, BreaksBetweenWordsOnly) {
  struct Case {
    const wchar_t* text;
    int width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"one two three", 100, {L"one two three"}},
      {L"one two three", 7, {L"one two", L"three"}},
      {L"one two three", 3, {L"one", L"two", L"three"}},  // "three" alone, wider than asked
      // The host name stays whole although a hyphen and dots are inside it.
      {L"from orvane-downloader.example.", 20, {L"from", L"orvane-downloader.example."}},
      {L"  blanks   between  ", 8, {L"blanks", L"between"}},
      {L"", 10, {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(WrapText(k.text, k.width, Length), k.lines) << std::wstring(k.text).size();
  }
}

TEST(TextWrap, BreaksBetweenCjkCharactersButNotBeforeClosingMarks) {
  // 下载失败，请重试。 then a host name: the comma and the full stop stay with
  // the character before them; the Latin name is one piece.
  const std::wstring text = L"\u4e0b\u8f7d\u5931\u8d25\uff0c\u8bf7\u91cd\u8bd5\u3002a-b.c";
  EXPECT_EQ(WrapText(text, 5, Length),
            (std::vector<std::wstring>{L"\u4e0b\u8f7d\u5931\u8d25\uff0c",
                                       L"\u8bf7\u91cd\u8bd5\u3002", L"a-b.c"}));
}

}  // namespace
