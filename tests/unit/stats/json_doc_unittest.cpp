/*
 * Tests JsonDoc, a JSON document that parses, prints, adds, removes, takes and copies values, and
 * JsonView, a read view got from a document for nested objects and arrays. The cases pin down the
 * rules callers lean on: a failed parse leaves an empty object, printing is unformatted and keeps
 * member order, an add to an existing name or to the wrong kind of document is refused without
 * change, and a typed read that fails leaves its output untouched. Moved-from documents hold
 * nothing until they parse again. Parsed is the shared helper that records a failure when the text
 * does not parse.
 */
#include "stats/json_doc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The document is returned even when parsing fails, so the calling test keeps running; the
// streamed text names the input that failed.
JsonDoc Parsed(const std::string& text) {
  JsonDoc doc;
  EXPECT_TRUE(doc.Parse(text)) << text;
  return doc;
}

TEST(JsonDocTest, ParseAcceptsOneValueWithWhiteSpaceAround) {
  const struct {
    const char* text;
    const char* printed;
  } kCases[] = {
      {"{}", "{}"},
      {" \r\n\t{ \"a\" : [ 1 , \"x\" ] }\n ", "{\"a\":[1,\"x\"]}"},
      {"[]", "[]"},
      {"-12.5", "-12.5"},
      {"\"text\"", "\"text\""},
      {"null", "null"},
      {"{\"u\":\"\\u00e9\\n\"}", "{\"u\":\"\xC3\xA9\\n\"}"},
  };
  for (const auto& c : kCases) {
    JsonDoc doc;
    EXPECT_TRUE(doc.Parse(c.text)) << c.text;
    EXPECT_EQ(doc.Print(), c.printed) << c.text;
  }
}

// Each text fails: empty or blank input, unclosed or trailing-comma objects, single quotes,
// anything after the value (also past an embedded NUL, hence the explicit length of 10) and a
// cut-short literal.
TEST(JsonDocTest, FailedParseLeavesAnEmptyObject) {
  const std::string kTexts[] = {
      "",
      "   ",
      "{",
      "{\"a\":1,}",
      "{'a':1}",
      "{\"a\":1} trailing",
      "{\"a\":1}{\"b\":2}",
      std::string("{\"a\":1}\0{}", 10),
      "nul",
  };
  for (const std::string& text : kTexts) {
    JsonDoc doc;
    // Starting from a parsed document shows that a failed parse throws away earlier content and
    // does not keep it.
    ASSERT_TRUE(doc.Parse("{\"before\":true}"));
    EXPECT_FALSE(doc.Parse(text)) << text;
    EXPECT_TRUE(doc.IsObject()) << text;
    EXPECT_EQ(doc.Print(), "{}") << text;
    // The empty object takes additions like a new document.
    EXPECT_TRUE(doc.AddInt("after", 1)) << text;
  }
}

// Members print in the order they were added, with no spaces, and 5000000000 stays an integer
// wider than 32 bits.
TEST(JsonDocTest, AdditionsKeepOrderAndPrintUnformatted) {
  JsonDoc inner;
  ASSERT_TRUE(inner.AddString("k", "v"));
  JsonDoc list = JsonDoc::NewArray();
  ASSERT_TRUE(list.AppendString("e"));
  ASSERT_TRUE(list.AppendInt(-3));
  JsonDoc nested;
  ASSERT_TRUE(list.AppendValue(std::move(nested)));

  JsonDoc doc;
  // The quote, backslash and tab are escaped when printed, as the expected text shows.
  EXPECT_TRUE(doc.AddString("s", "quote\" slash\\ tab\t"));
  EXPECT_TRUE(doc.AddInt("i", -5));
  EXPECT_TRUE(doc.AddInt("big", 5000000000LL));
  EXPECT_TRUE(doc.AddBool("t", true));
  EXPECT_TRUE(doc.AddBool("f", false));
  EXPECT_TRUE(doc.AddDouble("d", 1.5));
  EXPECT_TRUE(doc.AddValue("o", std::move(inner)));
  EXPECT_TRUE(doc.AddValue("a", std::move(list)));
  // An empty name is accepted like any other and prints as "".
  EXPECT_TRUE(doc.AddString("", "empty name"));

  EXPECT_EQ(doc.Print(),
            "{\"s\":\"quote\\\" slash\\\\ tab\\t\",\"i\":-5,\"big\":5000000000,\"t\":true,"
            "\"f\":false,\"d\":1.5,\"o\":{\"k\":\"v\"},\"a\":[\"e\",-3,{}],\"\":\"empty name\"}");
  EXPECT_EQ(doc.MemberNames(),
            (std::vector<std::string>{"s", "i", "big", "t", "f", "d", "o", "a", ""}));
  // Moved-in values leave their documents empty.
  EXPECT_FALSE(inner.IsValid());
  EXPECT_FALSE(list.IsValid());
  EXPECT_EQ(inner.Print(), "");
}

// An existing name makes every Add return false and leaves the first value in place; names are
// compared case by case, so "A" is new.
TEST(JsonDocTest, AnExistingNameIsKeptAndNothingIsAdded) {
  JsonDoc doc = Parsed("{\"a\":\"service\",\"n\":1}");
  EXPECT_FALSE(doc.AddString("a", "mine"));
  EXPECT_FALSE(doc.AddInt("a", 2));
  EXPECT_FALSE(doc.AddBool("n", true));
  EXPECT_FALSE(doc.AddDouble("n", 2.5));
  JsonDoc value;
  ASSERT_TRUE(value.AddInt("x", 1));
  EXPECT_FALSE(doc.AddValue("a", std::move(value)));
  // A refused value stays with its owner.
  EXPECT_EQ(value.Print(), "{\"x\":1}");
  // Names differ by case.
  EXPECT_TRUE(doc.AddString("A", "other"));
  EXPECT_EQ(doc.Print(), "{\"a\":\"service\",\"n\":1,\"A\":\"other\"}");
}

TEST(JsonDocTest, AdditionsNeedTheRightKindOfDocument) {
  JsonDoc array = JsonDoc::NewArray();
  EXPECT_FALSE(array.AddString("a", "x"));
  JsonDoc object;
  EXPECT_FALSE(object.AppendString("x"));
  EXPECT_FALSE(object.AppendInt(1));
  JsonDoc scalar = Parsed("7");
  EXPECT_FALSE(scalar.AddInt("a", 1));
  EXPECT_FALSE(object.AddString(nullptr, "x"));
  // Adding a document into itself is refused, and it still prints as {} afterwards.
  EXPECT_FALSE(object.AddValue("self", std::move(object)));
  EXPECT_EQ(array.Print(), "[]");
  EXPECT_EQ(object.Print(), "{}");
  EXPECT_EQ(scalar.Print(), "7");

  // A moved-from document holds nothing until it parses again.
  JsonDoc moved = std::move(object);
  EXPECT_EQ(moved.Print(), "{}");
  EXPECT_FALSE(object.IsValid());
  EXPECT_FALSE(object.AddInt("a", 1));
  // Bad text fails here too and leaves the empty object that any failed parse leaves, which is why
  // Print then gives {}.
  EXPECT_FALSE(object.Parse("x"));
  EXPECT_EQ(object.Print(), "{}");
}

TEST(JsonDocTest, TypedReadsAnswerOnlyForTheirKind) {
  // Each value is read as member "v"; the columns say which reads succeed.
  const struct {
    const char* value;
    bool asInt;
    bool asInt64;
    bool asDouble;
    bool asString;
    bool asBool;
  } kCases[] = {
      {"3", true, true, true, false, false},
      {"3.0", true, true, true, false, false},
      {"-2147483648", true, true, true, false, false},
      {"2147483647", true, true, true, false, false},
      {"3.5", false, false, true, false, false},
      {"2147483648", false, true, true, false, false},
      {"-2147483649", false, true, true, false, false},
      {"1e300", false, false, true, false, false},
      {"\"3\"", false, false, false, true, false},
      {"true", false, false, false, false, true},
      {"false", false, false, false, false, true},
      {"null", false, false, false, false, false},
      {"{}", false, false, false, false, false},
      {"[1]", false, false, false, false, false},
  };
  // Integer reads accept whole numbers, 3.0 included, inside their range: 2147483648 fits only the
  // 64-bit read, 1e300 only the double read, and no read converts between strings, booleans and
  // numbers.
  for (const auto& c : kCases) {
    const JsonDoc doc = Parsed(std::string("{\"v\":") + c.value + "}");
    int32_t i = 0;
    int64_t i64 = 0;
    double d = 0;
    std::string s;
    bool b = false;
    EXPECT_EQ(doc.GetInt("v", i), c.asInt) << c.value;
    EXPECT_EQ(doc.GetInt64("v", i64), c.asInt64) << c.value;
    EXPECT_EQ(doc.GetDouble("v", d), c.asDouble) << c.value;
    EXPECT_EQ(doc.GetString("v", s), c.asString) << c.value;
    EXPECT_EQ(doc.GetBool("v", b), c.asBool) << c.value;
    // Missing members fail every read.
    EXPECT_FALSE(doc.GetInt("w", i) || doc.GetString("w", s) || doc.GetBool("w", b)) << c.value;
  }
}

TEST(JsonDocTest, ReadValuesAndUntouchedOutputsOnFailure) {
  const JsonDoc doc = Parsed(
      "{\"n\":-2147483648,\"big\":-9007199254740992,\"s\":\"t\\u00fcr\",\"t\":true,\"f\":false,"
      "\"x\":2.25}");
  int32_t i = 0;
  ASSERT_TRUE(doc.GetInt("n", i));
  EXPECT_EQ(i, INT32_MIN);
  int64_t big = 0;
  // -2^53 reads back exactly through the 64-bit integer read.
  ASSERT_TRUE(doc.GetInt64("big", big));
  EXPECT_EQ(big, -9007199254740992LL);
  std::string s = "old";
  ASSERT_TRUE(doc.GetString("s", s));
  EXPECT_EQ(s, "t\xC3\xBCr");
  bool b = false;
  ASSERT_TRUE(doc.GetBool("t", b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(doc.GetBool("f", b));
  EXPECT_FALSE(b);
  double d = 0;
  ASSERT_TRUE(doc.GetDouble("x", d));
  EXPECT_EQ(d, 2.25);

  // Preset values show that a read of the wrong kind (a double as int, a number as string) leaves
  // the output as it was.
  i = 17;
  s = "kept";
  EXPECT_FALSE(doc.GetInt("x", i));
  EXPECT_FALSE(doc.GetString("n", s));
  EXPECT_EQ(i, 17);
  EXPECT_EQ(s, "kept");
}

TEST(JsonDocTest, NestedViewsObjectsAndArrays) {
  const JsonDoc doc = Parsed(
      "{\"data\":{\"user_info\":{\"token_id\":\"tok\"}},\"list\":[{\"pid\":\"1\"},2,\"three\"],"
      "\"Data\":5}");
  JsonView data;
  ASSERT_TRUE(doc.GetObject("data", data));
  JsonView user;
  ASSERT_TRUE(data.GetObject("user_info", user));
  std::string token;
  ASSERT_TRUE(user.GetString("token_id", token));
  EXPECT_EQ(token, "tok");

  JsonView list;
  ASSERT_TRUE(doc.GetArray("list", list));
  EXPECT_EQ(list.Size(), 3);
  EXPECT_TRUE(list.At(0).IsObject());
  EXPECT_TRUE(list.At(1).IsNumber());
  EXPECT_TRUE(list.At(2).IsString());
  // Indexes outside 0 to Size()-1, negative ones included, give an invalid view.
  EXPECT_FALSE(list.At(3).IsValid());
  EXPECT_FALSE(list.At(-1).IsValid());
  const std::vector<JsonView> elements = list.Elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].Print(), "{\"pid\":\"1\"}");
  EXPECT_EQ(elements[2].Print(), "\"three\"");

  // Kinds must match: an object is not an array and the other way round.
  JsonView wrong;
  EXPECT_FALSE(doc.GetArray("data", wrong));
  EXPECT_FALSE(doc.GetObject("list", wrong));
  // "Data" is a number and differs from "data" only by case, so the object read fails and leaves
  // the output view invalid.
  EXPECT_FALSE(doc.GetObject("Data", wrong));
  EXPECT_FALSE(wrong.IsValid());
  // Object reads on an array and array reads on an object find nothing.
  EXPECT_FALSE(list.Has("pid"));
  // Size and Elements answer only for arrays, so an object view gives 0 and an empty list.
  EXPECT_EQ(data.Size(), 0);
  EXPECT_TRUE(data.Elements().empty());
  EXPECT_TRUE(list.MemberNames().empty());
  // An empty view answers nothing.
  const JsonView none;
  EXPECT_FALSE(none.Has("data"));
  EXPECT_EQ(none.Print(), "");
}

// Remove deletes every member with that name, whatever their kinds, returns false when none is
// left, and leaves names differing by case alone.
TEST(JsonDocTest, RemoveTakesEveryMemberOfTheName) {
  JsonDoc doc = Parsed("{\"a\":1,\"b\":2,\"a\":{\"x\":3},\"A\":4}");
  EXPECT_TRUE(doc.Remove("a"));
  EXPECT_EQ(doc.Print(), "{\"b\":2,\"A\":4}");
  EXPECT_FALSE(doc.Remove("a"));
  EXPECT_FALSE(doc.Remove("missing"));
  // Once removed, the name can be added afresh.
  EXPECT_TRUE(doc.AddInt("a", 9));
  // A name added again goes to the end of the member order.
  EXPECT_EQ(doc.Print(), "{\"b\":2,\"A\":4,\"a\":9}");
}

TEST(JsonDocTest, FirstOfDuplicateNamesIsRead) {
  const JsonDoc doc = Parsed("{\"v\":1,\"v\":2}");
  int32_t v = 0;
  ASSERT_TRUE(doc.GetInt("v", v));
  EXPECT_EQ(v, 1);
}

TEST(JsonDocTest, TakeAndCopyGiveDocumentsOfTheirOwn) {
  JsonDoc response = Parsed("{\"cscode\":0,\"data\":{\"api_version\":3,\"k\":[1]}}");

  // CopyOf gives an independent document, so adding to the copy leaves the response unchanged.
  JsonDoc copy = JsonDoc::CopyOf(response.Member("data"));
  ASSERT_TRUE(copy.AddString("update_time", "2024-Jan-05"));
  EXPECT_EQ(response.Print(), "{\"cscode\":0,\"data\":{\"api_version\":3,\"k\":[1]}}");

  JsonDoc data;
  // Take moves the member out of the response into data, which then prints without it.
  ASSERT_TRUE(response.Take("data", data));
  EXPECT_EQ(response.Print(), "{\"cscode\":0}");
  EXPECT_EQ(data.Print(), "{\"api_version\":3,\"k\":[1]}");
  EXPECT_EQ(copy.Print(), "{\"api_version\":3,\"k\":[1],\"update_time\":\"2024-Jan-05\"}");
  // The taken value can go into another document under a new name.
  JsonDoc report;
  ASSERT_TRUE(report.AddValue("answer", std::move(data)));
  EXPECT_EQ(report.Print(), "{\"answer\":{\"api_version\":3,\"k\":[1]}}");

  JsonDoc untouched = Parsed("[1]");
  // Take of a missing name returns false and leaves the target holding its earlier content.
  EXPECT_FALSE(response.Take("data", untouched));
  EXPECT_EQ(untouched.Print(), "[1]");
  // Copying an empty view gives a document that is not valid.
  EXPECT_FALSE(JsonDoc::CopyOf(JsonView()).IsValid());
}

}  // namespace
