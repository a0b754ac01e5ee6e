// The languages the setup speaks and how a Windows language identifier
// (LANGID: primary language in the low 10 bits, sublanguage above) picks one.
#pragma once
#include <array>
#include <cstddef>

#include "config/localized_text_tables.h"

// Layout widths in design pixels: m0 the "Accept" check box, m1 the licence
// link, m2 the "Join" check box, m3 the improvement-programme link, m4 the
// install button; m5 is carried but not used.
using LayoutMetrics = std::array<int, 6>;

struct LanguageChoice {
  static constexpr int kAny = -1;

  int primaryLanguage;  // kAny only on the fallback row
  int sublanguage;      // kAny: every sublanguage of the primary language
  LocalizedTextTable (*texts)();
  const char* code;     // three letters, reported with the statistics
  const char* logName;  // the log reads "Language is <logName>, id = <identifier>"
  LayoutMetrics metrics;
};

struct LanguageChoiceList {
  const LanguageChoice* rows;
  size_t count;
};

// Every row in matching order; the English fallback row is the last.
LanguageChoiceList AllLanguageChoices();
// The first row whose primary language (and sublanguage, where the row names
// one) matches the identifier; the English row when none does.
const LanguageChoice& ChooseLanguage(int languageId);
