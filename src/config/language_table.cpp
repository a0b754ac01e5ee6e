/*
 * Holds the supported languages and picks a row for a Windows language identifier. The identifier
 * is split into primary and sublanguage parts, and the first row matching both is taken. Row order
 * matters: a row naming a sublanguage must come before the same language's catch-all row. The
 * English row matches anything and must stay last.
 */
#include "config/language_table.h"

#include <iterator>

namespace {

constexpr int kAny = LanguageChoice::kAny;

// Catalan systems get the Spanish table. For Chinese only sublanguage 2
// (the People's Republic) reads simplified characters; every other Chinese
// sublanguage reads traditional ones.
constexpr LanguageChoice kChoices[] = {
    {0x03, kAny, SpanishTexts, "ESP", "CATALA(XiBanYa)", {80, 280, 80, 460, 180, 180}},
    {0x04, 2, ChineseSimplifiedTexts, "CHS", "CHS(JianTi)", {52, 95, 52, 170, 180, 180}},
    {0x04, kAny, ChineseTraditionalTexts, "CHT", "ZH(FanTi)", {52, 95, 52, 170, 180, 180}},
    {0x05, kAny, CzechTexts, "CSY", "CZ(JieKe)", {90, 270, 90, 360, 300, 180}},
    {0x07, kAny, GermanTexts, "GER", "DE(DeGuo)", {105, 190, 105, 450, 180, 180}},
    {0x0A, kAny, SpanishTexts, "ESP", "SPANISH(XiBanYa)", {80, 280, 80, 460, 180, 180}},
    {0x0C, kAny, FrenchTexts, "FRA", "FR(FaGuo)", {85, 220, 90, 420, 300, 180}},
    {0x0E, kAny, HungarianTexts, "HUN", "HU(XiongYaLi)", {100, 220, 110, 410, 180, 180}},
    {0x10, kAny, ItalianTexts, "ITA", "IT(YiDaLi)", {90, 270, 105, 480, 180, 180}},
    {0x11, kAny, JapaneseTexts, "JPN", "JP(RiBen)", {52, 165, 52, 295, 320, 180}},
    {0x13, kAny, DutchTexts, "NLD", "NL(HeLan)", {103, 260, 103, 360, 180, 180}},
    {0x14, kAny, NorwegianTexts, "NOR", "NO(NuoWei)", {65, 130, 75, 360, 200, 180}},
    {0x15, kAny, PolishTexts, "POL", "PL(BoLan)", {85, 260, 72, 300, 180, 180}},
    {0x16, kAny, PortugueseTexts, "BRA", "PT(PuTaoYa)", {75, 230, 85, 470, 180, 180}},
    {0x19, kAny, RussianTexts, "RUS", "RU(ErLuoSi)", {88, 360, 143, 400, 180, 180}},
    {0x1D, kAny, SwedishTexts, "SVE", "SVE(RuiDian)", {93, 160, 70, 320, 180, 180}},
    {kAny, kAny, EnglishTexts, "ENU", "EN", {75, 165, 55, 320, 240, 180}},
};

bool Matches(int wanted, int actual) { return wanted == kAny || wanted == actual; }

}  // namespace

LanguageChoiceList AllLanguageChoices() { return {kChoices, std::size(kChoices)}; }

const LanguageChoice& ChooseLanguage(int languageId) {
  // Example: 0x0804 gives primary 0x04 and sublanguage 2 and matches the simplified-Chinese row.
  // 0x0404 gives sublanguage 1 and falls through to the traditional row.
  const int primary = languageId & 0x3FF;
  const int sublanguage = languageId >> 10;
  for (const LanguageChoice& choice : kChoices) {
    if (Matches(choice.primaryLanguage, primary) && Matches(choice.sublanguage, sublanguage))
      return choice;
  }
  // Reached only if no row matches. While the last row matches every identifier, the loop always
  // returns first.
  return kChoices[std::size(kChoices) - 1];
}
