/*
 * Keeps the process-wide current texts. Load fills a map with the English pairs and then the
 * chosen language's pairs, and Lookup returns a text with the product name put in. Every member
 * takes the one mutex, so calls from different threads run one at a time. SelectLanguage sets the
 * name, settles the identifier from the caller, the system default and the debug file, then loads.
 */
#include "config/localized_text.h"

#include "system/debug_switches.h"
#include "system/install_log.h"
#include "system/user_language.h"

namespace {

constexpr wchar_t kUnknownText[] = L"UnKnow";
constexpr wchar_t kProductNamePlaceholder[] = L"__PRODUCT_NAME__";
constexpr int kPrimaryLanguageJapanese = 0x11;

void LoadTable(const LocalizedTextTable& table, std::map<TextId, std::wstring>& texts) {
  // Assignment rather than insert lets a later pair for the same id overwrite an earlier one. This
  // holds within a table and from English to the chosen language.
  for (size_t i = 0; i < table.count; ++i) texts[table.pairs[i].id] = table.pairs[i].text;
}

}  // namespace

std::wstring ReplaceProductName(std::wstring text, const std::wstring& name) {
  const std::wstring placeholder = kProductNamePlaceholder;
  // Resuming behind the inserted name keeps the loop finite when the name itself holds the
  // placeholder. Example: the name "X__PRODUCT_NAME__" is inserted once and the search continues
  // after it.
  for (size_t at = text.find(placeholder); at != std::wstring::npos;
       at = text.find(placeholder, at + name.size())) {
    text.replace(at, placeholder.size(), name);
  }
  return text;
}

void LocalizedTexts::SetProductName(const wchar_t* name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (name == nullptr || *name == L'\0' || productNameSet_) return;
  productName_ = name;
  productNameSet_ = true;
}

std::wstring LocalizedTexts::ProductName() const {
  std::lock_guard<std::mutex> hold(lock_);
  return productName_;
}

void LocalizedTexts::Load(int languageId) {
  const LanguageChoice& choice = ChooseLanguage(languageId);
  WriteLog("Language is %s, id = %d", choice.logName, languageId);
  std::lock_guard<std::mutex> hold(lock_);
  current_.clear();
  // English goes in first, so ids the chosen table lacks keep their English text.
  LoadTable(EnglishTexts(), current_);
  LoadTable(choice.texts(), current_);
  language_ = &choice;
}

const wchar_t* LocalizedTexts::Lookup(TextId id) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = current_.find(id);
  if (found == current_.end()) return kUnknownText;
  // The set keeps one copy per distinct finished text, so repeating a lookup does not grow it. The
  // name is applied at lookup, so a name first set after Load still appears.
  return answers_.insert(ReplaceProductName(found->second, productName_)).first->c_str();
}

std::string LocalizedTexts::LanguageCode() const {
  std::lock_guard<std::mutex> hold(lock_);
  return language_ != nullptr ? language_->code : std::string();
}

int LocalizedTexts::LayoutMetric(int index) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (language_ == nullptr || index < 0 || index >= static_cast<int>(language_->metrics.size()))
    return 0;
  return language_->metrics[static_cast<size_t>(index)];
}

LocalizedTexts& GetLocalizedTexts() {
  static LocalizedTexts* const texts = new LocalizedTexts;
  return *texts;
}

bool SelectLanguage(const wchar_t* productName, int languageId) {
  LocalizedTexts& texts = GetLocalizedTexts();
  texts.SetProductName(productName);
  if (languageId == 0) languageId = GetSystemDefaultLanguageId();
  const int testLanguage = ReadDebugValue(kSwitchSetupTestLanguage);
  // A non-zero debug value wins over both the caller's identifier and the system default.
  if (testLanguage != 0) languageId = testLanguage;
  texts.Load(languageId);
  return true;
}

const wchar_t* GetLocalizedText(TextId id) { return GetLocalizedTexts().Lookup(id); }

std::string GetLanguageCode() { return GetLocalizedTexts().LanguageCode(); }

int GetLayoutMetric(int index) { return GetLocalizedTexts().LayoutMetric(index); }

bool IsJapaneseSystem() {
  // Reads the system default identifier directly, so a test language or table choice does not
  // change the answer.
  return (GetSystemDefaultLanguageId() & 0x3FF) == kPrimaryLanguageJapanese;
}
