// Code-page conversions through the system's ANSI and OEM code pages.
#include <windows.h>

#include "system/text_convert.h"

namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], needed);
  return wide;
}

std::string ToNarrow(UINT codePage, const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, &narrow[0], needed, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, text); }

std::string WideToAnsi(const std::wstring& text) { return ToNarrow(CP_ACP, text); }

std::string WideToOem(const std::wstring& text) { return ToNarrow(CP_OEMCP, text); }

std::wstring LowerWide(const std::wstring& text) {
  std::wstring lower = text;
  // CharLowerW takes a pointer whose high word is zero as one character, so
  // an empty text is never handed to it.
  if (!lower.empty()) CharLowerW(&lower[0]);
  return lower;
}
