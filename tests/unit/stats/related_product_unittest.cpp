/*
 * Tests two mappings: a product identifier to a product kind, and a kind to its list of related
 * identifiers. It also tests the parsers that filter a "download_info" array down to those
 * identifiers. ProcessRelatedProducts ties them together on a service answer: it removes
 * "download_info", appends the products found as new members, and logs through the given function
 * when no parser exists for the kind. LeadingDecimal, which reads the "pid" strings, is checked on
 * its own.
 */
#include "stats/related_product.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "config/product_answers.h"
#include "config/product_config.h"
#include "system/install_log.h"
#include "unit/system/machine_test_support.h"

namespace {

// A parse failure is reported together with the text, but the document is still returned, so the
// caller goes on and fails on its own checks.
JsonDoc Parsed(const std::string& text) {
  JsonDoc doc;
  EXPECT_TRUE(doc.Parse(text)) << text;
  return doc;
}

// A missing parser fails the case but still returns an empty vector, so loops over the result keep
// running.
std::vector<RelatedProductEntry> ParseWithKind(int32_t kind, const JsonDoc& downloadInfo) {
  std::vector<RelatedProductEntry> entries;
  const auto parser = CreateRelatedProductParser(kind, downloadInfo);
  EXPECT_TRUE(parser) << kind;
  if (parser) {
    EXPECT_TRUE(parser->Parse(entries));
  }
  return entries;
}

// "download_info" elements of every identifier from 1 to 1100, in order.
std::string EveryPidUpTo1100() {
  // Identifiers are written as JSON strings, because only string pids are accepted. Each name is
  // "p" plus the id, so an entry can be matched back to its element.
  std::string text = "[";
  for (int pid = 1; pid <= 1100; ++pid) {
    if (pid > 1) text += ",";
    text += "{\"pid\":\"" + std::to_string(pid) + "\",\"name\":\"p" + std::to_string(pid) + "\"}";
  }
  return text + "]";
}

TEST(RelatedProductTest, FamiliesAndTheirLists) {
  const struct {
    int32_t kind;
    size_t listSize;
  } kKinds[] = {{kProductKindNone, 0},    {kProductKindSuite, 30},  {kProductKindStreaming, 40},
                {kProductKindMedia, 2},   {kProductKindDrive, 0},   {kProductKindUnlocker, 4},
                {kProductKindImaging, 1}, {kProductKindUpscaler, 1}};
  // One input holding every identifier from 1 to 1100 lets each family's Parse result be compared
  // with its whole list.
  const JsonDoc input = Parsed(EveryPidUpTo1100());
  for (const auto& k : kKinds) {
    const auto parser = CreateRelatedProductParser(k.kind, input);
    ASSERT_TRUE(parser) << k.kind;
    const std::vector<int32_t>& pids = parser->GetRelatedPids();
    EXPECT_EQ(pids.size(), k.listSize) << k.kind;
    // Building a set from the list and comparing sizes proves the list holds no duplicate
    // identifiers.
    EXPECT_EQ(std::set<int32_t>(pids.begin(), pids.end()).size(), pids.size()) << k.kind;
    // One list per class, built once: a second parser hands out the same one.
    EXPECT_EQ(&CreateRelatedProductParser(k.kind, JsonView())->GetRelatedPids(), &pids);

    // Parse keeps exactly the family's identifiers, in input order.
    std::vector<int32_t> found;
    for (const RelatedProductEntry& entry : ParseWithKind(k.kind, input)) {
      found.push_back(entry.id);
      EXPECT_EQ(entry.name, "p" + std::to_string(entry.id));
    }
    // The input runs in ascending order, so input order equals the sorted list. A family of size 0
    // must find nothing.
    std::vector<int32_t> expected = pids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << k.kind;
  }
}

TEST(RelatedProductTest, KindsOutsideTheFamiliesMakeNoParser) {
  // The kind just past the table (8), a larger one, negative kinds and the minimum int32 all give
  // a null parser.
  for (int32_t kind : {-1, 8, 100, INT32_MIN}) {
    EXPECT_FALSE(CreateRelatedProductParser(kind, JsonView())) << kind;
  }
}

TEST(RelatedProductTest, ProductKindFromIdComparesExactText) {
  const struct {
    const char* id;
    int32_t kind;
  } kCases[] = {
      {"57", 1},  {"58", 1},  {"48", 2},  {"49", 2}, {"31", 3},   {"12", 3},   {"203", 4},
      {"204", 4}, {"20", 5},  {"90", 6},  {"92", 7}, {"1061", 0}, {"1062", 0}, {"", 0},
      {"057", 0}, {" 57", 0}, {"57 ", 0}, {"5", 0},  {"2030", 0}, {"-20", 0},
  };
  // Only the exact decimal text counts. A leading zero, a space on either side, the prefix "5" or
  // the longer "2030" all give 0, as do the empty string and "-20".
  for (const auto& c : kCases) EXPECT_EQ(ProductKindFromId(c.id), c.kind) << c.id;
}

TEST(RelatedProductTest, ThisProductHasNoRelatedFamily) {
  const auto config = GetProductConfig();
  // Both identifiers of this product, selected by the boolean, map to no family;
  // ThisProductOnlyDropsDownloadInfo depends on this.
  EXPECT_EQ(ProductKindFromId(GetProductId(*config, false)), kProductKindNone);
  EXPECT_EQ(ProductKindFromId(GetProductId(*config, true)), kProductKindNone);
}

TEST(RelatedProductTest, LeadingDecimalReadsAsAtoi) {
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {
      {"48", 48},
      {"  \t\n48", 48},
      {"+48", 48},
      {"-48", -48},
      {"048", 48},
      {"48abc", 48},
      {"4 8", 4},
      {"", 0},
      {"abc", 0},
      {"+", 0},
      {"- 4", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"99999999999999999999", INT32_MAX},
      {"-99999999999999999999", INT32_MIN},
  };
  // As with atoi, leading whitespace and one sign are skipped, and reading stops at the first
  // non-digit, so "4 8" gives 4. A sign must be followed directly by a digit, otherwise the result
  // is 0. Values beyond the int32 range are clamped to INT32_MAX or INT32_MIN.
  for (const auto& c : kCases) EXPECT_EQ(LeadingDecimal(c.text), c.value) << c.text;
}

TEST(RelatedProductTest, ParseSkipsMalformedElementsAndFillsWhatIsThere) {
  // Kind 3 relates 48 and 49. Each element is parsed alone.
  const struct {
    const char* element;
    bool kept;
    int32_t id;
    const char* name;
    const char* urlSimple;
    const char* urlSimpleNoDomain;
    const char* visitTime;
  } kCases[] = {
      {"{\"pid\":\"49\",\"name\":\"N\",\"urls\":[{\"url_simple\":\"https://s.example/n\","
       "\"url_simple_nodomain\":\"/n\",\"date\":\"2024-03-04\"},{\"url_simple\":\"second\"}]}",
       true, 49, "N", "https://s.example/n", "/n", "2024-03-04"},
      {"{\"pid\":\"49\",\"name\":\"N\"}", true, 49, "N", "", "", ""},
      {"{\"pid\":\"49\",\"urls\":[]}", true, 49, "", "", "", ""},
      {"{\"pid\":\"49\",\"urls\":{\"url_simple\":\"u\"}}", true, 49, "", "", "", ""},
      {"{\"pid\":\"49\",\"urls\":[5,{\"url_simple\":\"u\"}]}", true, 49, "", "", "", ""},
      {"{\"pid\":\"49\",\"name\":5,\"urls\":[{\"url_simple\":\"u\",\"date\":20240304}]}", true, 49,
       "", "u", "", ""},
      {"{\"pid\":\" +48 and more\"}", true, 48, "", "", "", ""},
      {"{\"pid\":\"048\"}", true, 48, "", "", "", ""},
      {"{\"pid\":48}", false, 0, "", "", "", ""},
      {"{\"pid\":null}", false, 0, "", "", "", ""},
      {"{\"name\":\"no pid\"}", false, 0, "", "", "", ""},
      {"\"48\"", false, 0, "", "", "", ""},
      {"[\"48\"]", false, 0, "", "", "", ""},
      {"{\"pid\":\"4 8\"}", false, 0, "", "", "", ""},
      {"{\"pid\":\"-48\"}", false, 0, "", "", "", ""},
      {"{\"pid\":\"57\"}", false, 0, "", "", "", ""},
  };
  // A pid must be a JSON string read with LeadingDecimal, so " +48 and more" keeps 48, while "-48"
  // or "4 8" fall outside the family. A non-string name or date is left empty. From "urls" only
  // the first element of an array is used, and only when that element is an object.
  for (const auto& c : kCases) {
    // Wrapping the element in brackets gives each case its own one-element array.
    const JsonDoc input = Parsed(std::string("[") + c.element + "]");
    const std::vector<RelatedProductEntry> entries = ParseWithKind(kProductKindMedia, input);
    ASSERT_EQ(entries.size(), c.kept ? 1u : 0u) << c.element;
    if (!c.kept) continue;
    EXPECT_EQ(entries[0].id, c.id) << c.element;
    EXPECT_EQ(entries[0].name, c.name) << c.element;
    EXPECT_EQ(entries[0].urlSimple, c.urlSimple) << c.element;
    EXPECT_EQ(entries[0].urlSimpleNoDomain, c.urlSimpleNoDomain) << c.element;
    EXPECT_EQ(entries[0].visitTime, c.visitTime) << c.element;
  }
}

TEST(RelatedProductTest, ParseOfInputThatIsNoArrayFindsNothing) {
  // Anything but an array yields no entries, even a lone object that would otherwise match; an
  // empty array yields none either.
  for (const char* text : {"{\"pid\":\"48\"}", "\"48\"", "48", "null"}) {
    EXPECT_TRUE(ParseWithKind(kProductKindMedia, Parsed(text)).empty()) << text;
  }
  EXPECT_TRUE(ParseWithKind(kProductKindMedia, JsonDoc::NewArray()).empty());
}

// ---- ProcessRelatedProducts ----

constexpr char kAnswerHead[] = "{\"api_version\":3,\"user_info\":{\"token_id\":\"t\"},";
// Every answer is framed by the same head and tail, so the expected output can be built from the
// same pieces.
constexpr char kAnswerTail[] = "\"update_time\":\"2024-Jan-05\"}";

TEST(ProcessRelatedProductsTest, ThisProductOnlyDropsDownloadInfo) {
  const int32_t kind = ProductKindFromId(GetProductId(*GetProductConfig(), false));
  JsonDoc data = Parsed(std::string(kAnswerHead) + "\"download_info\":" + EveryPidUpTo1100() + "," +
                        kAnswerTail);
  // This product's kind has no related list, so the only change is that download_info disappears.
  ProcessRelatedProducts(data, kind, &WriteLog);
  EXPECT_EQ(data.Print(), std::string(kAnswerHead) + kAnswerTail);
}

TEST(ProcessRelatedProductsTest, DuplicatesAreListedTwiceInInputOrder) {
  JsonDoc data = Parsed(
      std::string(kAnswerHead) +
      "\"download_info\":["
      "{\"pid\":\"48\",\"name\":\"Stream\",\"urls\":[{\"url_simple\":\"https://w.example/s\","
      "\"url_simple_nodomain\":\"/s\",\"date\":\"2024-01-02 10:00:00\"}]},"
      "{\"pid\":\"57\",\"name\":\"Suite\"},"
      "{\"pid\":48,\"name\":\"number pid\"},"
      "{\"pid\":\"48\",\"name\":\"Stream again\",\"urls\":[{\"url_simple\":\"https://w.example/a\","
      "\"url_simple_nodomain\":\"/a\",\"date\":\"2024-02-03 11:00:00\"}]}],"
      "\"extra\":[1]," +
      kAnswerTail);
  // Only string pids of the media family survive, so 57 and the numeric 48 are dropped. The new
  // members are appended after update_time. The top-level related_product and URL members come
  // from the first match, and related_product_name lists "Stream" once. related_products_all keeps
  // both 48 entries in input order.
  ProcessRelatedProducts(data, kProductKindMedia, &WriteLog);
  EXPECT_EQ(data.Print(),
            std::string(kAnswerHead) +
                "\"extra\":[1],\"update_time\":\"2024-Jan-05\","
                "\"related_product\":48,\"url_simple\":\"https://w.example/s\","
                "\"url_simple_nodomain\":\"/s\",\"visit_time\":\"2024-01-02 10:00:00\","
                "\"related_product_name\":[\"Stream\"],"
                "\"related_products_all\":["
                "{\"related_product\":48,\"related_product_name\":\"Stream\","
                "\"url_simple\":\"https://w.example/s\",\"url_simple_nodomain\":\"/s\","
                "\"visit_time\":\"2024-01-02 10:00:00\"},"
                "{\"related_product\":48,\"related_product_name\":\"Stream again\","
                "\"url_simple\":\"https://w.example/a\",\"url_simple_nodomain\":\"/a\","
                "\"visit_time\":\"2024-02-03 11:00:00\"}]}");
}

TEST(ProcessRelatedProductsTest, MembersTheAnswerHasAreKept) {
  JsonDoc data = Parsed(
      "{\"url_simple\":\"service\",\"related_products_all\":\"service\","
      "\"download_info\":[{\"pid\":\"92\",\"name\":\"Up\"}]}");
  // url_simple and related_products_all already exist and keep the service's values. Missing
  // members are added, with empty strings where the entry has no URL data. A null log function is
  // accepted.
  ProcessRelatedProducts(data, kProductKindImaging, nullptr);
  EXPECT_EQ(data.Print(),
            "{\"url_simple\":\"service\",\"related_products_all\":\"service\","
            "\"related_product\":92,\"url_simple_nodomain\":\"\",\"visit_time\":\"\","
            "\"related_product_name\":[\"Up\"]}");
}

TEST(ProcessRelatedProductsTest, DownloadInfoOfAnyShapeIsRemoved) {
  // The member is removed whatever download_info holds, even when nothing matches, as with pid 1,
  // which is outside this family.
  for (const char* value : {"{\"pid\":\"92\"}", "\"92\"", "null", "[]", "[{\"pid\":\"1\"}]"}) {
    JsonDoc data = Parsed(std::string("{\"a\":1,\"download_info\":") + value + "}");
    ProcessRelatedProducts(data, kProductKindImaging, nullptr);
    EXPECT_EQ(data.Print(), "{\"a\":1}") << value;
  }
}

TEST(ProcessRelatedProductsTest, WithoutDownloadInfoNothingChanges) {
  LogCapture log;
  // Member names are matched case-sensitively, so "Download_info" counts as absent. The unknown
  // kind 99 is then never looked at, and nothing is logged.
  JsonDoc data = Parsed("{\"a\":1,\"Download_info\":[{\"pid\":\"92\"}]}");
  ProcessRelatedProducts(data, 99, &WriteLog);
  EXPECT_EQ(data.Print(), "{\"a\":1,\"Download_info\":[{\"pid\":\"92\"}]}");
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ProcessRelatedProductsTest, UnknownKindIsLoggedAndLeavesTheAnswer) {
  const std::string text = "{\"download_info\":[{\"pid\":\"48\"}],\"b\":2}";
  for (int32_t kind : {8, -1}) {
    LogCapture log;
    JsonDoc data = Parsed(text);
    // With no parser for the kind, the whole answer stays as it was, download_info included.
    // Exactly one error line naming the kind is logged.
    ProcessRelatedProducts(data, kind, &WriteLog);
    EXPECT_EQ(data.Print(), text);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error: create related product parser failed, "
                                                    "eproduct=" +
                                                    std::to_string(kind) + "\n"});
  }
  // Without a log function the answer is left alone all the same.
  JsonDoc data = Parsed(text);
  ProcessRelatedProducts(data, 8, nullptr);
  EXPECT_EQ(data.Print(), text);
}

}  // namespace
