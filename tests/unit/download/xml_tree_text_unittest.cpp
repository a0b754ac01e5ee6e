// The XML text of the property tree and the numbers of its values, side by
// side with Boost's stream-based reader, writer and value translator, which
// the documents were read and written with before: same acceptance, same
// trees, same text, byte for byte.
#include "download/xml_tree_text.h"

#include <gtest/gtest.h>

#include <boost/optional.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "download/xml_value_text.h"
#include "system/file_io.h"
#include "system/text_convert.h"

namespace {

using boost::property_tree::ptree;

// Reference reader: Boost's stream parser with whitespace trimming, where any exception counts as
// refusing the text.
bool BoostRead(const std::string& text, ptree& tree) {
  try {
    std::istringstream in{text};
    boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
    return true;
  } catch (...) {
    return false;
  }
}

// Reference writer: one tab per level and a utf-8 declaration.
std::string BoostWrite(const ptree& tree) {
  std::ostringstream out;
  boost::property_tree::write_xml(
      out, tree, boost::property_tree::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
  return out.str();
}

// Documents of every shape the reader and the writer meet: the descriptor
// seeds of the fuzz target, and small ones for each rule of the writer.
std::vector<std::string> Documents() {
  // Several of these are malformed on purpose, so the test compares acceptance as well as the
  // resulting trees.
  std::vector<std::string> documents = {
      "<a/>",
      "<?xml version=\"1.0\"?>\n<a x=\"1\" y=\"&lt;&amp;&gt;&quot;&apos;\"/>",
      "<a>  some   text\n here </a>",
      "<a x=\"1\">text<b/>more<!-- a note --><c y=\"   \">inner</c></a>",
      "<!-- first --><a><b><c><d z=\"deep\"/></c></b></a><!-- last -->",
      "<a><![CDATA[ <raw> & ]]></a>",
      "<a><b x=\"&#65;&#x42;\"> &#32; </b></a>",
      "<a x='single' y=\"tab\there\"></a>",
      "<!DOCTYPE a><a/>",
      "<a><b></a>",
      "<a x=\"1\" x=\"2\"/>",
      "<a>&unknown;</a>",
      "<a x=1/>",
      "text only",
      "",
      "<a/><b/>",
      "<a>\xc3\xa4\xe6\x97\xa5</a>",
  };
  // Every file of the descriptor fuzz corpus is added. ORVANE_SOURCE_ROOT locates the source tree,
  // and directory_iterator throws if the folder is missing.
  const std::filesystem::path seeds =
      std::filesystem::path(ORVANE_SOURCE_ROOT) / "tests" / "fuzz" / "corpus" / "descriptor";
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(AnsiToWide(entry.path().string()), bytes)) << entry.path();
    documents.push_back(bytes);
  }
  return documents;
}

TEST(XmlTreeTextTest, ReadsAndWritesAsTheStreamsDid) {
  for (const std::string& text : Documents()) {
    ptree expected;
    const bool expectedOk = BoostRead(text, expected);
    ptree read;
    // Seeding the tree with a key lets a refused parse be checked to leave it unchanged.
    read.put("kept", "when the text is refused");
    const ptree before = read;
    // Only texts that both readers accept go on to formatting, where the written text must match
    // Boost's byte for byte.
    const bool ok = ParseXmlTree(text.c_str(), read);
    ASSERT_EQ(ok, expectedOk) << text;
    if (!ok) {
      EXPECT_EQ(read, before) << text;
      continue;
    }
    EXPECT_EQ(read, expected) << text;
    std::string written;
    ASSERT_TRUE(FormatXmlTree(read, written)) << text;
    EXPECT_EQ(written, BoostWrite(read)) << text;
  }
}

// Trees the reader never makes but the writer takes: separate texts, and
// data beside child elements.
TEST(XmlTreeTextTest, WritesTextChildrenAsTheStreamsDid) {
  // "<xmltext>" entries, an element holding both data and children, and one with only a text child
  // are shapes the reader never builds.
  ptree tree;
  tree.put("a.<xmlattr>.x", "1");
  tree.add("a.<xmltext>", "first");
  tree.add("a.b", "");
  tree.add("a.<xmltext>", "   ");
  tree.put("c", "data");
  tree.put("c.d.<xmlattr>.e", "f");
  tree.add("g.<xmltext>", "only text");
  std::string written;
  ASSERT_TRUE(FormatXmlTree(tree, written));
  EXPECT_EQ(written, BoostWrite(tree));
}

// The classic locale makes the reference conversion independent of the global locale. get_value
// returns none when the text does not convert.
template <typename T>
boost::optional<T> StreamRead(const std::string& text) {
  return boost::property_tree::stream_translator<char, std::char_traits<char>, std::allocator<char>,
                                                 T>(std::locale::classic())
      .get_value(text);
}

template <typename T>
std::string StreamText(T value) {
  return *boost::property_tree::stream_translator<char, std::char_traits<char>,
                                                  std::allocator<char>, T>(std::locale::classic())
              .put_value(value);
}

// ReadXmlNumber must accept exactly the texts the stream translator accepts, and give the same
// value for each.
template <typename T>
void ExpectReadAsStreams(const std::string& text) {
  const boost::optional<T> expected = StreamRead<T>(text);
  T value{};
  const bool ok = ReadXmlNumber(text, value);
  ASSERT_EQ(ok, static_cast<bool>(expected)) << '"' << text << '"';
  if (ok) {
    EXPECT_EQ(value, *expected) << '"' << text << '"';
  }
}

TEST(XmlValueTextTest, ReadsNumbersAsTheStreamsDid) {
  // The texts cover signs, surrounding whitespace, trailing junk, overflow at each width,
  // negatives for unsigned types and float forms such as exponents, inf, nan and out-of-range
  // magnitudes. Each text is read as all four types.
  const char* const kTexts[] = {
      "0",
      "7",
      "+7",
      "-7",
      "007",
      " \t\n42 \r\n",
      "42x",
      "4 2",
      "- 1",
      "+",
      "-",
      "",
      " ",
      "0x10",
      "1,000",
      "1.5",
      "1e3",
      "2147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "4294967295",
      "4294967296",
      "-1",
      "-0",
      "18446744073709551615",
      "18446744073709551616",
      "99999999999999999999999",
      ".5",
      "5.",
      ".",
      "1e",
      "1e+",
      "1e-5",
      "1E+5",
      "-1.25e-3x",
      "1.2.3",
      "1e5e5",
      "e5",
      "inf",
      "nan",
      "1e400",
      "-1e400",
      "1e-400",
      "\v12\f",
      "1.e2",
      "00.000",
      "0x1p3",
      "3.14159265358979323846264338327950288",
  };
  for (const char* text : kTexts) {
    ExpectReadAsStreams<int32_t>(text);
    ExpectReadAsStreams<uint32_t>(text);
    ExpectReadAsStreams<uint64_t>(text);
    ExpectReadAsStreams<double>(text);
  }
}

// XmlNumberText must match the stream translator's text at the extremes of each type. The doubles
// include negative zero, a subnormal and values large enough to need exponent form.
TEST(XmlValueTextTest, WritesNumbersAsTheStreamsDid) {
  for (int32_t value :
       {0, -1, 42, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(XmlNumberText(value), StreamText(value));
  }
  for (uint32_t value : {0u, 999999u, std::numeric_limits<uint32_t>::max()}) {
    EXPECT_EQ(XmlNumberText(value), StreamText(value));
  }
  for (uint64_t value : {uint64_t{0}, uint64_t{1} << 40, std::numeric_limits<uint64_t>::max()}) {
    EXPECT_EQ(XmlNumberText(value), StreamText(value));
  }
  for (double value : {0.0, -0.0, 0.1, 1.0 / 3, -99999.9, 1e300, 5e-324, 123456789012345678.0, 1e16,
                       1e17, 0.5, std::numeric_limits<double>::max()}) {
    EXPECT_EQ(XmlNumberText(value), StreamText(value)) << value;
  }
}

}  // namespace
