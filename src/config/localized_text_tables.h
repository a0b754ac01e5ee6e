// The compiled-in text tables: one list of (text id, text) pairs per
// language, in a fixed order. The English list holds every text id exactly
// once. Another language's list may lack an id (its English text stays) or
// name one twice (the later pair wins).
// Texts may hold "__PRODUCT_NAME__", replaced by the product's name on
// lookup, and "XXX", which the caller fills in.
#pragma once
#include <cstddef>

#include "config/text_id.h"

struct LocalizedTextPair {
  TextId id;
  const wchar_t* text;
};

struct LocalizedTextTable {
  const LocalizedTextPair* pairs;
  size_t count;
};

// Host name that TextId::kDownloadFailed ("... offline installer from ...")
// holds in every language; the failure page puts the download site's name in
// its place.
constexpr wchar_t kDownloadSiteToken[] = L"download.kestro.example";

// One table per language; each lives in localized_texts_<code>.cpp.
LocalizedTextTable EnglishTexts();
LocalizedTextTable SpanishTexts();
LocalizedTextTable ChineseSimplifiedTexts();
LocalizedTextTable ChineseTraditionalTexts();
LocalizedTextTable CzechTexts();
LocalizedTextTable GermanTexts();
LocalizedTextTable FrenchTexts();
LocalizedTextTable HungarianTexts();
LocalizedTextTable ItalianTexts();
LocalizedTextTable JapaneseTexts();
LocalizedTextTable DutchTexts();
LocalizedTextTable NorwegianTexts();
LocalizedTextTable PolishTexts();
LocalizedTextTable PortugueseTexts();
LocalizedTextTable RussianTexts();
LocalizedTextTable SwedishTexts();
