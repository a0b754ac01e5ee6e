/*
 * Wraps cJSON trees in two classes. JsonView reads a borrowed node without owning it. JsonDoc adds
 * ownership of a root through a unique_ptr whose deleter calls cJSON_Delete, so every read of
 * JsonView works unchanged on a document. Type checks go through cJSON_Is..., which answer false
 * for a null item, so an empty view fails every read without a separate check. Additions check the
 * name and kind before allocating and free any node they could not attach, and moves between
 * documents hand the root over and leave the source holding nothing.
 */
#include "stats/json_doc.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace {

// The whole number a JSON number stands for, when it is one within [low, high].
template <typename Int>
bool WholeNumber(const cJSON* item, Int& value) {
  if (!cJSON_IsNumber(item)) return false;
  const double number = item->valuedouble;
  // Rejects NaN, infinities and fractions, so 3.5 fails while 3.0 gives 3.
  if (!std::isfinite(number) || std::trunc(number) != number) return false;
  // Both bounds are powers of two (or their negatives), so they convert exactly;
  // the upper one is exclusive.
  const double low = static_cast<double>(std::numeric_limits<Int>::min());
  // For int32_t, low is -2147483648.0 and high is 2147483648.0, so 2147483647 passes and
  // 2147483648 fails. The range check comes before the cast because converting an out-of-range
  // double to an integer is undefined behaviour.
  const double high = -low;
  if (number < low || number >= high) return false;
  value = static_cast<Int>(number);
  return true;
}

}  // namespace

// ---- JsonView ----

bool JsonView::IsObject() const { return cJSON_IsObject(item_) != 0; }
bool JsonView::IsArray() const { return cJSON_IsArray(item_) != 0; }
bool JsonView::IsString() const { return cJSON_IsString(item_) != 0; }
bool JsonView::IsNumber() const { return cJSON_IsNumber(item_) != 0; }
bool JsonView::IsBool() const { return cJSON_IsBool(item_) != 0; }

bool JsonView::AsString(std::string& value) const {
  if (!cJSON_IsString(item_) || item_->valuestring == nullptr) return false;
  try {
    // Copying may throw bad_alloc; it is caught so the read answers false and no exception leaves
    // the view.
    value = item_->valuestring;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool JsonView::AsInt(int32_t& value) const { return WholeNumber(item_, value); }
bool JsonView::AsInt64(int64_t& value) const { return WholeNumber(item_, value); }

bool JsonView::AsDouble(double& value) const {
  if (!cJSON_IsNumber(item_)) return false;
  value = item_->valuedouble;
  return true;
}

bool JsonView::AsBool(bool& value) const {
  if (!cJSON_IsBool(item_)) return false;
  value = cJSON_IsTrue(item_) != 0;
  return true;
}

bool JsonView::Has(const char* name) const { return Member(name).IsValid(); }

JsonView JsonView::Member(const char* name) const {
  if (name == nullptr || !cJSON_IsObject(item_)) return JsonView();
  // cJSON_GetObjectItemCaseSensitive gives the first member of that name or null, and null becomes
  // an empty view.
  return JsonView(cJSON_GetObjectItemCaseSensitive(item_, name));
}

std::vector<std::string> JsonView::MemberNames() const {
  std::vector<std::string> names;
  if (!cJSON_IsObject(item_)) return names;
  try {
    for (const cJSON* child = item_->child; child != nullptr; child = child->next) {
      // A member without a name is listed as an empty string. On allocation failure the whole list
      // is dropped rather than returned half filled.
      names.emplace_back(child->string != nullptr ? child->string : "");
    }
  } catch (const std::exception&) {
    names.clear();
  }
  return names;
}

bool JsonView::GetString(const char* name, std::string& value) const {
  return Member(name).AsString(value);
}
bool JsonView::GetInt(const char* name, int32_t& value) const { return Member(name).AsInt(value); }
bool JsonView::GetInt64(const char* name, int64_t& value) const {
  return Member(name).AsInt64(value);
}
bool JsonView::GetDouble(const char* name, double& value) const {
  return Member(name).AsDouble(value);
}
bool JsonView::GetBool(const char* name, bool& value) const { return Member(name).AsBool(value); }

bool JsonView::GetObjectMember(const char* name, JsonView& value) const {
  const JsonView member = Member(name);
  // The view is copied only when the member is an object, so `value` keeps its old content on
  // failure.
  if (!member.IsObject()) return false;
  value = member;
  return true;
}

bool JsonView::GetArray(const char* name, JsonView& value) const {
  const JsonView member = Member(name);
  if (!member.IsArray()) return false;
  value = member;
  return true;
}

int JsonView::Size() const { return cJSON_IsArray(item_) ? cJSON_GetArraySize(item_) : 0; }

JsonView JsonView::At(int index) const {
  if (!cJSON_IsArray(item_)) return JsonView();
  return JsonView(cJSON_GetArrayItem(item_, index));
}

std::vector<JsonView> JsonView::Elements() const {
  std::vector<JsonView> elements;
  if (!cJSON_IsArray(item_)) return elements;
  try {
    for (const cJSON* child = item_->child; child != nullptr; child = child->next) {
      elements.emplace_back(child);
    }
  } catch (const std::exception&) {
    elements.clear();
  }
  return elements;
}

std::string JsonView::Print() const {
  if (item_ == nullptr) return std::string();
  // cJSON allocates the printed text. It is released with cJSON_free even when copying it into the
  // string fails.
  char* printed = cJSON_PrintUnformatted(item_);
  if (printed == nullptr) return std::string();
  std::string text;
  try {
    text = printed;
  } catch (const std::exception&) {
    text.clear();
  }
  cJSON_free(printed);
  return text;
}

// ---- JsonDoc ----

void CJsonDeleter::operator()(cJSON* item) const { cJSON_Delete(item); }

// If cJSON_CreateObject fails, the document holds nothing and refuses every addition.
JsonDoc::JsonDoc() : JsonDoc(cJSON_CreateObject()) {}

JsonDoc::JsonDoc(cJSON* root) : JsonView(root), root_(root) {}

JsonDoc::~JsonDoc() = default;

// The base view is pointed at the moved root, and other's view is cleared so it no longer refers
// to a tree it has given away.
JsonDoc::JsonDoc(JsonDoc&& other) noexcept : JsonView(other.item_), root_(std::move(other.root_)) {
  other.item_ = nullptr;
}

JsonDoc& JsonDoc::operator=(JsonDoc&& other) noexcept {
  if (this != &other) {
    root_ = std::move(other.root_);
    // item_ must follow root_, since reads go through item_ and the assignment has just freed the
    // old tree.
    item_ = root_.get();
    other.item_ = nullptr;
  }
  return *this;
}

JsonDoc JsonDoc::NewArray() { return JsonDoc(cJSON_CreateArray()); }

JsonDoc JsonDoc::CopyOf(JsonView value) {
  // An empty view gives a document holding nothing, not an empty object.
  if (!value.IsValid()) return JsonDoc(nullptr);
  // The view only reads; cJSON_Duplicate takes a non-const pointer but does
  // not change the source.
  return JsonDoc(cJSON_Duplicate(const_cast<cJSON*>(value.item_), 1));
}

void JsonDoc::Reset(cJSON* root) {
  root_.reset(root);
  item_ = root;
}

bool JsonDoc::Parse(const std::string& text) {
  // Refuse embedded NULs: cJSON would stop there and take the rest as the end.
  cJSON* parsed = nullptr;
  if (text.find('\0') == std::string::npos) {
    // The length includes the terminating NUL, and the last argument requires the value to be
    // followed only by white space. So text such as "{} x" fails to parse.
    parsed = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, nullptr, 1);
  }
  // A failed parse still leaves a usable empty object, so later additions work.
  Reset(parsed != nullptr ? parsed : cJSON_CreateObject());
  return parsed != nullptr;
}

bool JsonDoc::AddOwned(const char* name, cJSON* item) {
  if (item == nullptr) return false;
  // Duplicate names are refused so the first member stays the only one. The item is freed here
  // because the caller handed over its ownership.
  if (name == nullptr || !IsObject() || Has(name) ||
      !cJSON_AddItemToObject(root_.get(), name, item)) {
    cJSON_Delete(item);
    return false;
  }
  return true;
}

bool JsonDoc::AddString(const char* name, const std::string& value) {
  // Checked first so that a refused addition allocates nothing.
  if (name == nullptr || !IsObject() || Has(name)) return false;
  // A failed allocation gives null, which AddOwned answers as false.
  return AddOwned(name, cJSON_CreateString(value.c_str()));
}

bool JsonDoc::AddInt(const char* name, int64_t value) {
  if (name == nullptr || !IsObject() || Has(name)) return false;
  return AddOwned(name, cJSON_CreateNumber(static_cast<double>(value)));
}

bool JsonDoc::AddDouble(const char* name, double value) {
  if (name == nullptr || !IsObject() || Has(name)) return false;
  return AddOwned(name, cJSON_CreateNumber(value));
}

bool JsonDoc::AddBool(const char* name, bool value) {
  if (name == nullptr || !IsObject() || Has(name)) return false;
  return AddOwned(name, cJSON_CreateBool(value ? 1 : 0));
}

bool JsonDoc::AddValue(const char* name, JsonDoc&& value) {
  // Adding a document to itself is refused, since its root would become its own member.
  if (&value == this || !value.IsValid()) return false;
  if (name == nullptr || !IsObject() || Has(name)) return false;
  cJSON* item = value.root_.get();
  if (!cJSON_AddItemToObject(root_.get(), name, item)) return false;
  // The root is released from `value` only after the attach succeeded. Releasing it earlier would
  // leak it on failure, and not releasing it would leave both documents freeing the same tree.
  value.root_.release();
  value.item_ = nullptr;
  return true;
}

bool JsonDoc::AppendOwned(cJSON* item) {
  if (item == nullptr) return false;
  if (!IsArray() || !cJSON_AddItemToArray(root_.get(), item)) {
    cJSON_Delete(item);
    return false;
  }
  return true;
}

bool JsonDoc::AppendString(const std::string& value) {
  if (!IsArray()) return false;
  return AppendOwned(cJSON_CreateString(value.c_str()));
}

bool JsonDoc::AppendInt(int64_t value) {
  if (!IsArray()) return false;
  return AppendOwned(cJSON_CreateNumber(static_cast<double>(value)));
}

bool JsonDoc::AppendValue(JsonDoc&& value) {
  if (&value == this || !value.IsValid() || !IsArray()) return false;
  if (!cJSON_AddItemToArray(root_.get(), value.root_.get())) return false;
  value.root_.release();
  value.item_ = nullptr;
  return true;
}

bool JsonDoc::Remove(const char* name) {
  if (name == nullptr || !IsObject()) return false;
  bool removed = false;
  // cJSON_DeleteItemFromObjectCaseSensitive deletes only the first match, so the loop repeats
  // until no member of that name is left.
  while (Has(name)) {
    cJSON_DeleteItemFromObjectCaseSensitive(root_.get(), name);
    removed = true;
  }
  return removed;
}

bool JsonDoc::Take(const char* name, JsonDoc& value) {
  if (&value == this || name == nullptr || !IsObject()) return false;
  // Detaching unlinks the first match and hands its ownership over; Reset gives it to `value` and
  // frees whatever `value` held before.
  cJSON* item = cJSON_DetachItemFromObjectCaseSensitive(root_.get(), name);
  if (item == nullptr) return false;
  value.Reset(item);
  return true;
}
