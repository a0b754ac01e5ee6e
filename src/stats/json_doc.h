// JSON documents over cJSON: parsing, typed reads, additions that never
// replace, removal and unformatted printing. Every statistics document and
// every answer of the web services goes through these two classes.
//
// Member names are compared case-sensitively; when an object holds several
// members of one name, reads see the first of them. No operation throws:
// failures, out-of-memory among them, are answered as false or as an empty
// text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct cJSON;

// A read-only look at one value inside a tree that a JsonDoc owns. It is valid
// while that document lives and the value has not been removed from it. A
// default-made view refers to nothing: every read on it fails.
class JsonView {
 public:
  JsonView() = default;
  explicit JsonView(const cJSON* item) : item_(item) {}

  bool IsValid() const { return item_ != nullptr; }
  bool IsObject() const;
  bool IsArray() const;
  bool IsString() const;
  bool IsNumber() const;
  bool IsBool() const;

  // Reads of this value. Each answers false and leaves `value` as it was when
  // the value is not of the kind asked for.
  bool AsString(std::string& value) const;
  // A number whose value is whole and fits the type (3 and 3.0, not 3.5).
  bool AsInt(int32_t& value) const;
  bool AsInt64(int64_t& value) const;
  bool AsDouble(double& value) const;
  // The literals true and false only (not 1, not "true").
  bool AsBool(bool& value) const;

  // Object members. Member() answers an empty view when this is not an object
  // or has no member of that name.
  bool Has(const char* name) const;
  JsonView Member(const char* name) const;
  std::vector<std::string> MemberNames() const;  // in document order

  // Typed member reads: As...() of Member(name).
  bool GetString(const char* name, std::string& value) const;
  bool GetInt(const char* name, int32_t& value) const;
  bool GetInt64(const char* name, int64_t& value) const;
  bool GetDouble(const char* name, double& value) const;
  bool GetBool(const char* name, bool& value) const;
  // The member when it is an object (respectively an array).
  bool GetObjectMember(const char* name, JsonView& value) const;
  bool GetArray(const char* name, JsonView& value) const;
  // GetObjectMember under its short name. <windows.h> turns "GetObject" into
  // GetObjectW or GetObjectA, before or after this header: these inline
  // forwarders answer to whichever name a file ends up calling.
  bool GetObject(const char* name, JsonView& value) const { return GetObjectMember(name, value); }
#if defined(_WIN32) && !defined(GetObject)
  bool GetObjectW(const char* name, JsonView& value) const { return GetObjectMember(name, value); }
  bool GetObjectA(const char* name, JsonView& value) const { return GetObjectMember(name, value); }
#endif

  // Array elements: the count (0 when this is not an array) and element
  // `index` (an empty view when out of range).
  int Size() const;
  JsonView At(int index) const;
  // Every element in order (empty when this is not an array); one walk, where
  // At() walks from the start each time.
  std::vector<JsonView> Elements() const;

  // The value as JSON text without spaces or line breaks; empty for an empty
  // view or when memory runs out.
  std::string Print() const;

 private:
  friend class JsonDoc;
  const cJSON* item_ = nullptr;
};

struct CJsonDeleter {
  void operator()(cJSON* item) const;
};

// A JSON value that owns its tree. A new document is an empty object. A
// document that was moved from, or whose value was moved into another one,
// holds nothing: reads fail and additions are refused.
class JsonDoc : public JsonView {
 public:
  JsonDoc();
  ~JsonDoc();
  JsonDoc(JsonDoc&& other) noexcept;
  JsonDoc& operator=(JsonDoc&& other) noexcept;
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;

  static JsonDoc NewArray();
  // A deep copy of `value`; holds nothing when the view is empty.
  static JsonDoc CopyOf(JsonView value);

  // Replaces the content by `text`, which must be one JSON value with nothing
  // but white space after it. On failure the document is an empty object and
  // the answer is false.
  bool Parse(const std::string& text);

  // Additions to an object. A name the object already has keeps its member and
  // nothing is added; that, a document that is not an object, or a lack of
  // memory answers false.
  bool AddString(const char* name, const std::string& value);
  // Numbers are doubles inside: whole values beyond 2^53 lose precision.
  bool AddInt(const char* name, int64_t value);
  bool AddDouble(const char* name, double value);
  bool AddBool(const char* name, bool value);
  // Moves the tree of `value` in as the member. On success `value` holds
  // nothing; on failure it keeps its tree.
  bool AddValue(const char* name, JsonDoc&& value);

  // Appends to an array; false when the document is not an array.
  bool AppendString(const std::string& value);
  bool AppendInt(int64_t value);
  bool AppendValue(JsonDoc&& value);

  // Removes every member called `name`; false when there was none.
  bool Remove(const char* name);
  // Moves the first member called `name` out of the object into `value`;
  // false, with `value` unchanged, when there is none.
  bool Take(const char* name, JsonDoc& value);

 private:
  explicit JsonDoc(cJSON* root);
  void Reset(cJSON* root);
  // Attaches `item` (owned on entry) under `name`; frees it on failure.
  bool AddOwned(const char* name, cJSON* item);
  bool AppendOwned(cJSON* item);

  std::unique_ptr<cJSON, CJsonDeleter> root_;
};
