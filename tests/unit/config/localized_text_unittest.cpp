/*
 * Tests the localized text tables, the LocalizedTexts lookup object, and the process-wide
 * SelectLanguage path that feeds GetLocalizedText. Helpers reduce a table to its effective texts,
 * where a later pair replaces an earlier one with the same number. English is built once and is
 * the reference for every other language's numbers, placeholders and share of translated texts.
 * LocalizedTexts tests cover the state before Load, product names (the first non-empty name
 * stays), numbers outside the table, and answers that stay readable after later loads.
 * SelectLanguage tests write a machine ini and sometimes a debug file, then check the chosen code,
 * a log line, layout metrics and the product name; a debug language beats a given identifier,
 * which beats the system language.
 */
#include "config/localized_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/localized_text_tables.h"
#include "config/product_config.h"
#include "system/debug_switches.h"
#include "system/file_io.h"
#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

// ReplaceProductName swaps this token for the product name, so each translated pair must hold it
// as often as English does.
constexpr wchar_t kPlaceholder[] = L"__PRODUCT_NAME__";
// Norwegian lacks exactly these numbers, so Lookup shows English text for them after Load.
const std::set<int> kNorwegianGaps = {28, 29, 53, 56, 57, 58, 74, 75, 79};

// Overlapping hits are counted because the next search starts one past the last hit, not past its
// end: CountOf(L"XXX", L"XX") is 2.
size_t CountOf(const std::wstring& text, const std::wstring& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The texts a table leaves in place after loading: the last pair of each number.
std::map<int, std::wstring> Effective(const LocalizedTextTable& table) {
  std::map<int, std::wstring> texts;
  for (size_t i = 0; i < table.count; ++i)
    texts[TextNumber(table.pairs[i].id)] = table.pairs[i].text;
  return texts;
}

// A function-local static builds the map on the first call and returns the same object afterwards.
const std::map<int, std::wstring>& English() {
  static const std::map<int, std::wstring> english = Effective(EnglishTexts());
  return english;
}

// SelectLanguage takes a wide name, so the configuration's narrow product name is converted first.
std::wstring ProductNameW() { return AnsiToWide(GetProductConfig()->GetProductName()); }

// Writes the debug file for one scope.
class ScopedDebugConfig {
 public:
  // A failed write is only a non-fatal expectation, so the test still runs and the destructor
  // still deletes the file; later tests then find no debug file.
  explicit ScopedDebugConfig(const std::string& body) : path_(GetDebugConfigPath()) {
    EXPECT_TRUE(WriteWholeFile(path_, body));
  }
  ~ScopedDebugConfig() { DeleteFileAt(path_); }
  // Copying is removed so that two objects can never delete the same file.
  ScopedDebugConfig(const ScopedDebugConfig&) = delete;
  ScopedDebugConfig& operator=(const ScopedDebugConfig&) = delete;

 private:
  std::wstring path_;
};

// A line must match in full; a substring does not count.
bool Logged(const LogCapture& log, const std::string& line) {
  for (const std::string& text : log.Lines())
    if (text == line) return true;
  return false;
}

TEST(LocalizedTextTablesTest, EnglishHoldsEveryNumberOnceInOrder) {
  const LocalizedTextTable english = EnglishTexts();
  // Pair i carrying number i means English has no gaps and no repeats; its numbers run from 0 to
  // count - 1.
  ASSERT_EQ(english.count, static_cast<size_t>(kLocalizedTextCount));
  for (size_t i = 0; i < english.count; ++i) {
    EXPECT_EQ(TextNumber(english.pairs[i].id), static_cast<int>(i));
    // Checking the first character is enough to rule out an empty text.
    EXPECT_NE(english.pairs[i].text[0], L'\0') << "text " << i;
  }
}

// Every language against English: the same numbers (except the stated gaps),
// the same placeholders in every pair, the download-site token in text 44,
// and a real translation rather than a copy.
TEST(LocalizedTextTablesTest, EveryLanguageMatchesEnglish) {
  const LanguageChoiceList list = AllLanguageChoices();
  // Rows are keyed by their table function, so a table shared by several rows is checked only
  // once.
  std::set<LocalizedTextTable (*)()> seen;
  for (size_t row = 0; row < list.count; ++row) {
    const LanguageChoice& choice = list.rows[row];
    if (!seen.insert(choice.texts).second) continue;  // Spanish serves two rows
    SCOPED_TRACE(choice.code);
    const LocalizedTextTable table = choice.texts();
    // Only Norwegian may lack numbers; every other table must cover all of English.
    const std::set<int> gaps = std::string(choice.code) == "NOR" ? kNorwegianGaps : std::set<int>();

    for (size_t i = 0; i < table.count; ++i) {
      const int number = TextNumber(table.pairs[i].id);
      const std::wstring text = table.pairs[i].text;
      SCOPED_TRACE(testing::Message() << "pair " << i << ", text " << number);
      // ASSERT ends this language's checks at the first unknown number, because English().at below
      // would throw.
      ASSERT_EQ(English().count(number), 1u);
      EXPECT_FALSE(text.empty());
      const std::wstring& english = English().at(number);
      EXPECT_EQ(CountOf(text, kPlaceholder), CountOf(english, kPlaceholder));
      EXPECT_EQ(CountOf(text, L"XXX"), CountOf(english, L"XXX"));
      // A slip of the pen such as "__PRODUCT_NAME_" would escape the lookup.
      EXPECT_EQ(CountOf(text, L"PRODUCT_NAME"), CountOf(english, L"PRODUCT_NAME"));
      // Overlapping counts also catch a changed run of X: "XXX" gives 2 and "XXXX" gives 3, so a
      // lost or extra X shows up even when the "XXX" count still matches.
      EXPECT_EQ(CountOf(text, L"XX"), CountOf(english, L"XX"));
    }

    // Missing numbers are found after reduction, so a number that appears only as a repeat still
    // counts as present.
    const std::map<int, std::wstring> texts = Effective(table);
    std::set<int> missing;
    for (const auto& entry : English())
      if (texts.count(entry.first) == 0) missing.insert(entry.first);
    EXPECT_EQ(missing, gaps);

    // Text 44 is not one of the Norwegian gaps, so at() finds it in every table.
    const std::wstring& downloadFailed = texts.at(44);
    EXPECT_EQ(CountOf(downloadFailed, kDownloadSiteToken), 1u);

    // Texts are compared after reduction, so a repeated pair counts once, with its last text.
    size_t translated = 0;
    for (const auto& entry : texts)
      if (entry.second != English().at(entry.first)) ++translated;
    if (choice.texts != EnglishTexts) {
      // Short words ("OK", "Online") may read the same; most texts may not.
      EXPECT_GE(translated, texts.size() * 9 / 10);
    }
  }
  // The language list must name 16 different table functions.
  EXPECT_EQ(seen.size(), 16u);
}

TEST(LocalizedTextTablesTest, PortugueseRepeatsPairsAndNorwegianIsShort) {
  // English ends at 87 (88 already reads UnKnow), so it has 88 texts; 88 less the nine gaps gives
  // 79.
  EXPECT_EQ(NorwegianTexts().count, 79u);

  const LocalizedTextTable portuguese = PortugueseTexts();
  // With no gaps, 88 numbers plus second pairs for 42 and 43 give 90, so no other number may
  // repeat.
  ASSERT_EQ(portuguese.count, 90u);
  std::vector<const LocalizedTextPair*> pairs42and43;
  for (size_t i = 0; i < portuguese.count; ++i) {
    const int number = TextNumber(portuguese.pairs[i].id);
    if (number == 42 || number == 43) pairs42and43.push_back(&portuguese.pairs[i]);
  }
  // English first, then translated: loading leaves the translation.
  ASSERT_EQ(pairs42and43.size(), 4u);
  // Of the four pairs found for 42 and 43, the first two hold English and the last two a
  // translation, so reduction keeps the translation.
  EXPECT_EQ(pairs42and43[0]->text, English().at(TextNumber(pairs42and43[0]->id)));
  EXPECT_EQ(pairs42and43[1]->text, English().at(TextNumber(pairs42and43[1]->id)));
  EXPECT_NE(pairs42and43[2]->text, English().at(TextNumber(pairs42and43[2]->id)));
  EXPECT_NE(pairs42and43[3]->text, English().at(TextNumber(pairs42and43[3]->id)));
  // The list closes with English 69 and 87.
  const LocalizedTextPair& beforeLast = portuguese.pairs[portuguese.count - 2];
  const LocalizedTextPair& last = portuguese.pairs[portuguese.count - 1];
  // These two numbers have a single pair each, placed at the end and left in English, so
  // Portuguese reads English for them.
  EXPECT_EQ(beforeLast.id, TextId::kReasonDownloadSpeed);
  EXPECT_EQ(last.id, TextId::kCancelProcessQuestion);
  EXPECT_EQ(beforeLast.text, English().at(69));
  EXPECT_EQ(last.text, English().at(87));

  LocalizedTexts texts;
  texts.Load(0x0416);
  // Load agrees with Effective: the later, translated 42 wins, and 69 stays English.
  EXPECT_NE(std::wstring(texts.Lookup(TextId::kRestartQuestion)), English().at(42));
  EXPECT_EQ(std::wstring(texts.Lookup(TextId::kReasonDownloadSpeed)), English().at(69));
}

TEST(ReplaceProductNameTest, ReplacesEveryPlaceholder) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* expected;
  };
  // Every placeholder is replaced from left to right. One underscore short ("__PRODUCT_NAME_") is
  // no match, and an empty name just removes the token. In the last case, "__" replaces the first
  // 16 characters; the search then resumes at offset 2 in "__PRODUCT_NAME__", where no whole token
  // starts.
  const Case cases[] = {
      {L"Start __PRODUCT_NAME__", L"Orvane", L"Start Orvane"},
      {L"__PRODUCT_NAME__ and __PRODUCT_NAME__.", L"A", L"A and A."},
      {L"__PRODUCT_NAME____PRODUCT_NAME__", L"ab", L"abab"},
      {L"No placeholder", L"Orvane", L"No placeholder"},
      {L"__PRODUCT_NAME_ stays", L"Orvane", L"__PRODUCT_NAME_ stays"},
      {L"[__PRODUCT_NAME__]", L"", L"[]"},
      // A name holding the placeholder is inserted as it is, not again.
      {L"Start __PRODUCT_NAME__!", L"x __PRODUCT_NAME__ y", L"Start x __PRODUCT_NAME__ y!"},
      {L"__PRODUCT_NAME__ __PRODUCT_NAME__", L"__PRODUCT_NAME__",
       L"__PRODUCT_NAME__ __PRODUCT_NAME__"},
      // The name may complete a placeholder split around it; the search
      // starts behind the inserted name, so this is left alone.
      {L"__PRODUCT_NAME__PRODUCT_NAME__", L"__", L"__PRODUCT_NAME__"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE is given a narrow string, so the wide text is converted.
    SCOPED_TRACE(WideToAnsi(c.text));
    EXPECT_EQ(ReplaceProductName(c.text, c.name), c.expected);
  }
}

// Before any Load, every lookup reads "UnKnow", the code is empty, metrics are 0, and the name is
// "Demo".
TEST(LocalizedTextsTest, BeforeLoadEverythingIsEmpty) {
  LocalizedTexts texts;
  EXPECT_STREQ(texts.Lookup(TextId::kClickToInstall), L"UnKnow");
  EXPECT_STREQ(texts.Lookup(TextId::kStartProduct), L"UnKnow");
  EXPECT_EQ(texts.LanguageCode(), "");
  EXPECT_EQ(texts.LayoutMetric(0), 0);
  EXPECT_EQ(texts.ProductName(), L"Demo");
}

// "Demo" is only a default: the first non-empty name still replaces it, while null, empty and
// later names are ignored. Lookup shows the new name without another Load.
TEST(LocalizedTextsTest, FirstProductNameStays) {
  LocalizedTexts texts;
  texts.Load(0x0409);
  EXPECT_STREQ(texts.Lookup(TextId::kStartProduct), L"Start Demo");
  texts.SetProductName(nullptr);
  texts.SetProductName(L"");
  EXPECT_EQ(texts.ProductName(), L"Demo");
  texts.SetProductName(L"Orvane Downloader");
  texts.SetProductName(L"Something Else");
  EXPECT_STREQ(texts.Lookup(TextId::kStartProduct), L"Start Orvane Downloader");
  EXPECT_STREQ(texts.Lookup(TextId::kQuitInstallQuestion),
               L"Are you sure you want to quit Orvane Downloader installation?");
  // "XXX" is the caller's to fill.
  EXPECT_EQ(CountOf(texts.Lookup(TextId::kCountdown), L"XXX"), 1u);
}

// Both sides of the range are checked, including the int extremes; 0 and 87, the two ends of the
// table, still resolve.
TEST(LocalizedTextsTest, NumbersOutsideTheTableReadUnKnow) {
  LocalizedTexts texts;
  texts.Load(0x0409);
  for (int number : {88, -1, 1000, INT_MIN, INT_MAX}) {
    EXPECT_STREQ(texts.Lookup(static_cast<TextId>(number)), L"UnKnow") << number;
  }
  EXPECT_STRNE(texts.Lookup(TextId::kCancelProcessQuestion), L"UnKnow");
  EXPECT_STRNE(texts.Lookup(TextId::kClickToInstall), L"UnKnow");
}

// The pointer from the first Lookup must stay readable after more lookups and after a Load of
// another table.
TEST(LocalizedTextsTest, EarlierAnswersStayValid) {
  LocalizedTexts texts;
  texts.SetProductName(L"Orvane Downloader");
  texts.Load(0x0407);
  const wchar_t* first = texts.Lookup(TextId::kStartProduct);
  const std::wstring firstCopy = first;
  texts.Lookup(TextId::kStartProduct);
  texts.Lookup(TextId::kQuitInstallQuestion);
  texts.Load(0x0411);  // another table: the old answer is still readable
  const wchar_t* japanese = texts.Lookup(TextId::kStartProduct);
  EXPECT_EQ(std::wstring(first), firstCopy);
  EXPECT_NE(std::wstring(japanese), firstCopy);
}

// The gaps must read English, not German, so each Load starts from English before it applies its
// table.
TEST(LocalizedTextsTest, NorwegianGapsShowEnglish) {
  const std::wstring name = L"Orvane Downloader";
  LocalizedTexts texts;
  texts.SetProductName(name.c_str());
  texts.Load(0x0407);  // German first: a new language starts again from English
  texts.Load(0x0414);
  EXPECT_EQ(texts.LanguageCode(), "NOR");
  for (int number : kNorwegianGaps) {
    EXPECT_EQ(texts.Lookup(static_cast<TextId>(number)),
              ReplaceProductName(English().at(number), name))
        << "text " << number;
  }
  // 76 and 77 read like 74 and 75 in English, but Norwegian translates them.
  EXPECT_NE(std::wstring(texts.Lookup(TextId::kUninstallFoundRunningAgain)),
            std::wstring(texts.Lookup(TextId::kUninstallFoundRunning)));
  EXPECT_NE(std::wstring(texts.Lookup(TextId::kCloseInstancesPromptAgain)),
            std::wstring(texts.Lookup(TextId::kCloseInstancesPrompt)));
  // Text 27 is not a gap, so Norwegian shows its own text there.
  EXPECT_NE(std::wstring(texts.Lookup(TextId::kFinish)), English().at(27));
}

TEST(SelectLanguageTest, SystemLanguageChoosesTheTable) {
  struct Case {
    const char* ini;
    const char* code;
    const char* logLine;
  };
  // An empty ini falls back to 1033. Hex ids are logged in decimal, and two different ids both
  // choose the ESP table.
  const Case cases[] = {
      {"language_id=1033\n", "ENU", "Language is EN, id = 1033"},
      {"", "ENU", "Language is EN, id = 1033"},
      {"language_id=0x080A\n", "ESP", "Language is SPANISH(XiBanYa), id = 2058"},
      {"language_id=0x0403\n", "ESP", "Language is CATALA(XiBanYa), id = 1027"},
      {"language_id=0x0404\n", "CHT", "Language is ZH(FanTi), id = 1028"},
      {"language_id=0x0804\n", "CHS", "Language is CHS(JianTi), id = 2052"},
  };
  const std::wstring name = ProductNameW();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ScopedMachineIni ini(c.ini);
    LogCapture log;
    // A given identifier of 0 means the system language decides.
    EXPECT_TRUE(SelectLanguage(name.c_str(), 0));
    EXPECT_EQ(GetLanguageCode(), c.code);
    EXPECT_TRUE(Logged(log, c.logLine));
    const std::wstring start = GetLocalizedText(TextId::kStartProduct);
    EXPECT_NE(start.find(L"Orvane Downloader"), std::wstring::npos);
    EXPECT_EQ(start.find(kPlaceholder), std::wstring::npos);
  }
}

TEST(SelectLanguageTest, EnglishTextsCarryTheProductName) {
  ScopedMachineIni ini("language_id=0x0409\n");
  SelectLanguage(ProductNameW().c_str(), 0);
  EXPECT_STREQ(GetLocalizedText(TextId::kStartProduct), L"Start Orvane Downloader");
  EXPECT_STREQ(GetLocalizedText(static_cast<TextId>(88)), L"UnKnow");
  EXPECT_STREQ(GetLocalizedText(static_cast<TextId>(-1)), L"UnKnow");
  // Metric 6 reads 0 here, as every metric does before Load.
  EXPECT_EQ(GetLayoutMetric(4), 240);
  EXPECT_EQ(GetLayoutMetric(6), 0);
}

TEST(SelectLanguageTest, GivenIdentifierOverridesTheSystem) {
  ScopedMachineIni ini("language_id=0x0411\n");
  // The given identifier wins over the system's 0x0411.
  SelectLanguage(ProductNameW().c_str(), 0x0419);
  EXPECT_EQ(GetLanguageCode(), "RUS");
  EXPECT_EQ(GetLayoutMetric(2), 143);
}

TEST(SelectLanguageTest, DebugLanguageOverridesSystemAndGivenIdentifier) {
  ScopedMachineIni ini("language_id=0x0409\n");
  // setup_test_language beats both the system id and every given identifier in the loop.
  ScopedDebugConfig debug("[root]\nsetup_test_language=1031\n");
  for (int given : {0, 0x0419}) {
    SCOPED_TRACE(given);
    LogCapture log;
    SelectLanguage(ProductNameW().c_str(), given);
    EXPECT_EQ(GetLanguageCode(), "GER");
    EXPECT_TRUE(Logged(log, "Language is DE(DeGuo), id = 1031"));
    EXPECT_EQ(GetLayoutMetric(0), 105);
    const std::wstring start = GetLocalizedText(TextId::kStartProduct);
    // The German text differs from English but still carries the substituted product name.
    EXPECT_NE(start, L"Start Orvane Downloader");
    EXPECT_NE(start.find(L"Orvane Downloader"), std::wstring::npos);
  }
  // The table follows the debug language, the font choice the system.
  EXPECT_FALSE(IsJapaneseSystem());
}

TEST(SelectLanguageTest, DebugFileWithoutLanguageLeavesTheSystemChoice) {
  ScopedMachineIni ini("language_id=0x0410\n");
  // A language of 0 counts as unset, so the system's 0x0410 decides; setup_test_mode does not
  // change the language.
  ScopedDebugConfig debug("[root]\nsetup_test_language=0\nsetup_test_mode=1\n");
  SelectLanguage(ProductNameW().c_str(), 0);
  EXPECT_EQ(GetLanguageCode(), "ITA");
}

}  // namespace
