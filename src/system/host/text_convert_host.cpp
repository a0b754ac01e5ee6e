// On the host the "ANSI" and "OEM" code pages are UTF-8 and wide texts hold
// one code point per wchar_t (UTF-32). Invalid input becomes U+FFFD, as
// MultiByteToWideChar does for UTF-8.
#include <locale.h>

#include <cwctype>

#include "system/text_convert.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t code = 0;
    size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      length = 2;
      lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      length = 3;
      lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      length = 4;
      lowest = 0x10000;
    }
    bool valid = length > 0 && i + length <= size;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = IsContinuation(next);
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    valid = valid && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      wide.push_back(static_cast<wchar_t>(code));
      i += length;
    } else {
      wide.push_back(static_cast<wchar_t>(kReplacement));
      // Skip the lead byte and the continuation bytes that followed it.
      ++i;
      while (i < size && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
    }
  }
  return wide;
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = static_cast<char32_t>(text[i]);
    // A UTF-16 surrogate pair that reached a wide text is taken as its code point.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
    AppendUtf8(code, out);
  }
  return out;
}

// Unicode case mapping independent of the process's locale.
locale_t UnicodeCtype() {
  static const locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return ctype;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return Utf8ToWide(text); }

std::string WideToAnsi(const std::wstring& text) { return WideToUtf8(text); }

std::string WideToOem(const std::wstring& text) { return WideToUtf8(text); }

std::wstring LowerWide(const std::wstring& text) {
  std::wstring lower = text;
  const locale_t ctype = UnicodeCtype();
  for (wchar_t& c : lower) {
    c = ctype != static_cast<locale_t>(0) ? static_cast<wchar_t>(towlower_l(c, ctype))
                                          : static_cast<wchar_t>(std::towlower(c));
  }
  return lower;
}
