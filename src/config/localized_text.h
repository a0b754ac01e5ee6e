// The named user-interface texts in the language of the system (or of the
// debug setting "setup_test_language"), with the product's name filled in.
//
// The setup window calls SelectLanguage once when it opens; from then on
// every caller asks for a text by its name (TextId).
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "config/language_table.h"

// One set of current texts: the English table with one language's table
// loaded over it, the product name, and the chosen language's code and
// layout widths. The process-wide set is GetLocalizedTexts(); tests make
// their own.
class LocalizedTexts {
 public:
  LocalizedTexts() = default;
  LocalizedTexts(const LocalizedTexts&) = delete;
  LocalizedTexts& operator=(const LocalizedTexts&) = delete;

  // Sets the name that replaces "__PRODUCT_NAME__". Only the first non-empty
  // name counts; null or empty leaves the name as it is ("Demo" at first).
  void SetProductName(const wchar_t* name);
  std::wstring ProductName() const;

  // Loads the English table, then the table of the language that the
  // identifier chooses (ChooseLanguage), and takes over that language's code
  // and layout widths. Logs "Language is <name>, id = <identifier>".
  void Load(int languageId);

  // The text of `id` with every "__PRODUCT_NAME__" replaced by the product
  // name; "UnKnow" for an id without a text (also before Load).
  // The pointer stays valid as long as this object: every text handed out is
  // kept, so a later lookup on any thread never moves an earlier answer.
  const wchar_t* Lookup(TextId id);

  // Empty before Load.
  std::string LanguageCode() const;
  // The chosen language's width for index 0 to 5; 0 for any other index or
  // before Load.
  int LayoutMetric(int index) const;

 private:
  mutable std::mutex lock_;
  std::wstring productName_ = L"Demo";
  bool productNameSet_ = false;
  std::map<TextId, std::wstring> current_;
  // Every text handed out by Lookup; set nodes never move.
  std::set<std::wstring> answers_;
  const LanguageChoice* language_ = nullptr;
};

// `text` with every "__PRODUCT_NAME__" replaced by `name`. The search goes on
// behind each inserted name, so a name that holds the placeholder itself is
// inserted as it is.
std::wstring ReplaceProductName(std::wstring text, const std::wstring& name);

// The process-wide texts, created on first use and kept until the process
// ends (detached workers may still look texts up while it exits).
LocalizedTexts& GetLocalizedTexts();

// Picks the language and loads its texts into GetLocalizedTexts():
// `productName` (may be null) as by SetProductName; identifier 0 stands for
// the system's default language; a non-zero "setup_test_language" in the
// debug file replaces whatever identifier results. Always true.
bool SelectLanguage(const wchar_t* productName, int languageId);
// GetLocalizedTexts().Lookup(id).
const wchar_t* GetLocalizedText(TextId id);
// The chosen language's three-letter code ("ENU", "GER", ...).
std::string GetLanguageCode();
// The chosen language's layout width (see LayoutMetrics).
int GetLayoutMetric(int index);
// True when the system's default language is Japanese, whichever table was
// chosen: the window picks its fonts by it.
bool IsJapaneseSystem();
