/*
 * Checks how a Windows language identifier selects a text table, a short code and a log name, and
 * that the table ends in a catch-all English row. It also checks that loaded texts expose six
 * layout metrics, and how the system language is read from the machine settings file. Each case
 * runs in a loop under a trace of its identifier, so a failure names its row.
 */
#include "config/language_table.h"

#include <gtest/gtest.h>

#include <string>

#include "config/localized_text.h"
#include "system/user_language.h"
#include "unit/system/machine_test_support.h"

namespace {

// texts holds the function that returns the table, so rows are compared by function address.
struct ChoiceCase {
  int languageId;
  LocalizedTextTable (*texts)();
  const char* code;
  const char* logName;
};

TEST(LanguageTableTest, IdentifierChoosesTableCodeAndLogName) {
  // Identifiers without a table of their own, including zero and -1, fall through to English.
  const ChoiceCase cases[] = {
      {0x0409, EnglishTexts, "ENU", "EN"},
      {0x0809, EnglishTexts, "ENU", "EN"},  // English (United Kingdom)
      {0x0412, EnglishTexts, "ENU", "EN"},  // Korean: no table of its own
      {0x0000, EnglishTexts, "ENU", "EN"},
      {-1, EnglishTexts, "ENU", "EN"},
      // Catalan reads Spanish, under a log name of its own.
      {0x0403, SpanishTexts, "ESP", "CATALA(XiBanYa)"},
      {0x0803, SpanishTexts, "ESP", "CATALA(XiBanYa)"},
      {0x040A, SpanishTexts, "ESP", "SPANISH(XiBanYa)"},
      {0x080A, SpanishTexts, "ESP", "SPANISH(XiBanYa)"},  // Mexico
      {0x0C0A, SpanishTexts, "ESP", "SPANISH(XiBanYa)"},
      // Chinese: only sublanguage 2 is simplified.
      {0x0804, ChineseSimplifiedTexts, "CHS", "CHS(JianTi)"},
      {0x0404, ChineseTraditionalTexts, "CHT", "ZH(FanTi)"},  // Taiwan
      {0x0C04, ChineseTraditionalTexts, "CHT", "ZH(FanTi)"},  // Hong Kong
      {0x1004, ChineseTraditionalTexts, "CHT", "ZH(FanTi)"},  // Singapore
      {0x1404, ChineseTraditionalTexts, "CHT", "ZH(FanTi)"},  // Macao
      {0x0004, ChineseTraditionalTexts, "CHT", "ZH(FanTi)"},  // neutral
      {0x0405, CzechTexts, "CSY", "CZ(JieKe)"},
      {0x0407, GermanTexts, "GER", "DE(DeGuo)"},
      {0x0C07, GermanTexts, "GER", "DE(DeGuo)"},  // Austria
      {0x040C, FrenchTexts, "FRA", "FR(FaGuo)"},
      {0x0C0C, FrenchTexts, "FRA", "FR(FaGuo)"},  // Canada
      {0x040E, HungarianTexts, "HUN", "HU(XiongYaLi)"},
      {0x0410, ItalianTexts, "ITA", "IT(YiDaLi)"},
      {0x0411, JapaneseTexts, "JPN", "JP(RiBen)"},
      {0x0413, DutchTexts, "NLD", "NL(HeLan)"},
      {0x0813, DutchTexts, "NLD", "NL(HeLan)"},       // Belgium
      {0x0414, NorwegianTexts, "NOR", "NO(NuoWei)"},  // Bokmål
      {0x0814, NorwegianTexts, "NOR", "NO(NuoWei)"},  // Nynorsk
      {0x0415, PolishTexts, "POL", "PL(BoLan)"},
      {0x0416, PortugueseTexts, "BRA", "PT(PuTaoYa)"},  // Brazil
      {0x0816, PortugueseTexts, "BRA", "PT(PuTaoYa)"},  // Portugal
      {0x0419, RussianTexts, "RUS", "RU(ErLuoSi)"},
      {0x041D, SwedishTexts, "SVE", "SVE(RuiDian)"},
      {0x081D, SwedishTexts, "SVE", "SVE(RuiDian)"},  // Finland
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "identifier 0x" << std::hex << c.languageId);
    // code and logName are C strings, so they are compared by content rather than by pointer.
    const LanguageChoice& choice = ChooseLanguage(c.languageId);
    EXPECT_EQ(choice.texts, c.texts);
    EXPECT_STREQ(choice.code, c.code);
    EXPECT_STREQ(choice.logName, c.logName);
  }
}

TEST(LanguageTableTest, EnglishRowIsTheLastAndMatchesEverything) {
  const LanguageChoiceList list = AllLanguageChoices();
  // Protects the count - 1 index below from an empty list.
  ASSERT_GT(list.count, 0u);
  const LanguageChoice& last = list.rows[list.count - 1];
  EXPECT_EQ(last.texts, EnglishTexts);
  // kAny in both fields makes this row match any identifier that reaches it.
  EXPECT_EQ(last.primaryLanguage, LanguageChoice::kAny);
  EXPECT_EQ(last.sublanguage, LanguageChoice::kAny);
  // Every other row names its primary language, so none hides a later one.
  for (size_t i = 0; i + 1 < list.count; ++i) {
    EXPECT_NE(list.rows[i].primaryLanguage, LanguageChoice::kAny) << list.rows[i].code;
  }
}

TEST(LanguageTableTest, LayoutMetricsFollowTheChosenLanguage) {
  struct MetricCase {
    int languageId;
    LayoutMetrics metrics;
  };
  // Six values per language, in LayoutMetric index order, compared exactly as given.
  const MetricCase cases[] = {
      {0x0409, {75, 165, 55, 320, 240, 180}},   // English
      {0x0405, {90, 270, 90, 360, 300, 180}},   // Czech
      {0x0411, {52, 165, 52, 295, 320, 180}},   // Japanese
      {0x0419, {88, 360, 143, 400, 180, 180}},  // Russian
      {0x0C04, {52, 95, 52, 170, 180, 180}},    // Chinese (Hong Kong)
      {0x0403, {80, 280, 80, 460, 180, 180}},   // Catalan
  };
  for (const MetricCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "identifier 0x" << std::hex << c.languageId);
    LocalizedTexts texts;
    texts.Load(c.languageId);
    // Indices 0 to 5 are valid; 6 and -1, just outside that range, both give 0.
    for (int index = 0; index < 6; ++index) {
      EXPECT_EQ(texts.LayoutMetric(index), c.metrics[static_cast<size_t>(index)])
          << "index " << index;
    }
    EXPECT_EQ(texts.LayoutMetric(6), 0);
    EXPECT_EQ(texts.LayoutMetric(-1), 0);
  }
}

TEST(LanguageTableTest, HostSystemLanguageComesFromMachineIni) {
  struct IniCase {
    const char* ini;
    uint16_t expected;
  };
  // The value may be decimal or 0x-prefixed hex with spaces around it. A missing, empty, zero,
  // non-numeric, trailing-character, above-16-bit or negative value gives 0x0409. Here 1041 is
  // 0x0411 and 1049 is 0x0419.
  const IniCase cases[] = {
      {"", 0x0409},
      {"language_id=1041\n", 0x0411},
      {"language_id=0x0804\n", 0x0804},
      {"language_id = 0x0C0A \n", 0x0C0A},
      {"language_id=1031\nlanguage_id=1049\n", 0x0419},  // the later line wins
      {"language_id=0\n", 0x0409},
      {"language_id=\n", 0x0409},
      {"language_id=german\n", 0x0409},
      {"language_id=1031x\n", 0x0409},
      {"language_id=65536\n", 0x0409},
      {"language_id=-1\n", 0x0409},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.ini);
    // Each case gets its own machine settings for one iteration of the loop.
    ScopedMachineIni ini(c.ini);
    EXPECT_EQ(GetSystemDefaultLanguageId(), c.expected);
  }
}

TEST(LanguageTableTest, JapaneseSystemIsReadFromTheSystemLanguage) {
  {
    ScopedMachineIni ini("language_id=0x0411\n");
    // 0x0411 & 0x3FF is 0x11.
    EXPECT_TRUE(IsJapaneseSystem());
  }
  {
    // The low ten bits decide, whatever the sublanguage.
    ScopedMachineIni ini("language_id=0x0811\n");
    // 0x0811 & 0x3FF is also 0x11, so this counts as Japanese.
    EXPECT_TRUE(IsJapaneseSystem());
  }
  {
    ScopedMachineIni ini("language_id=0x0409\n");
    EXPECT_FALSE(IsJapaneseSystem());
  }
  {
    // Korean
    ScopedMachineIni ini("language_id=0x0412\n");
    // 0x0412 & 0x3FF is 0x12, not 0x11.
    EXPECT_FALSE(IsJapaneseSystem());
  }
}

}  // namespace
