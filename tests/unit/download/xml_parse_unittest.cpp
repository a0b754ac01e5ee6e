/*
 * Tests the IXMLParse wrapper around a property tree: documents are loaded from text or from
 * files, read and written through dotted key paths whose last component names an attribute, and
 * saved back to disk. Each test creates a parser with CreateXMLParse, loads a document, and then
 * checks both the return values and what is left in the out parameters and in the tree. Failed
 * reads store the kReadIntFailed or kReadUIntFailed defaults or leave strings untouched. Failed
 * loads keep the previous tree and path. Conversion and write failures are checked through
 * captured log lines, and file tests write their documents under the machine root.
 */
#include "download/xml_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

// Reports creation and load failures as non-fatal expectations and returns the parser in either
// case. The length passed is the string's size, which excludes the terminating NUL.
std::shared_ptr<IXMLParse> Parsed(const std::string& text) {
  std::shared_ptr<IXMLParse> xml;
  EXPECT_EQ(CreateXMLParse(xml), kS_OK);
  EXPECT_TRUE(xml);
  if (xml) {
    EXPECT_TRUE(xml->LoadXmlText(text.c_str(), text.size())) << text;
  }
  return xml;
}

// Builds a wide path for a file directly under the machine root, where the file tests write their
// documents.
std::wstring MachinePath(const std::string& name) { return AnsiToWide(MachineRoot() + "/" + name); }

// The declaration and the comment before the root are skipped by the reader. The attributes of
// "odd" each hit one conversion rule, and "marker" and "text" are present values that the reads
// still report as failures.
const char kSample[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- comment before the root -->\n"
    "<download version=\"1\" size=\"257115616\" name=\"1061_1141_7a639d19/x.exe\">\n"
    "  <url size=\"2\">\n"
    "    <item_0 value=\"http://a.example/download/x.exe\"/>\n"
    "    <item_1 value=\"https://b.example/download/x.exe\"/>\n"
    "  </url>\n"
    "  <note>   padded text   </note>\n"
    "  <odd plus=\"+17\" spaced=\" 42 \" hex=\"0x10\" big=\"2147483648\" low=\"-2147483648\"\n"
    "       word=\"abc\" empty=\"\" marker=\"-9999999\"\n"
    "       text=\"{__see_it_is_read_string_failed_}\"/>\n"
    "</download>\n";

// ReadInt trims spaces and accepts a leading plus. It rejects hex, values outside int32, words,
// empty values and a value equal to the failure default. On every failure the out value becomes
// kReadIntFailed instead of staying as it was.
TEST(XMLParseTest, ReadIntFollowsTheKeyPathRule) {
  auto xml = Parsed(kSample);
  struct Case {
    const char* key;
    bool ok;
    int32_t value;
  };
  // Every component but the last names an element and the last names an attribute. A key without
  // two non-empty components cannot be converted and fails.
  const Case cases[] = {
      {"download.version", true, 1},
      {"download.size", true, 257115616},
      {"download.url.size", true, 2},
      {"download.odd.plus", true, 17},
      {"download.odd.spaced", true, 42},
      {"download.odd.low", true, -2147483648LL},
      // Failures read as the default.
      {"download.odd.marker", false, kReadIntFailed},
      {"download.odd.hex", false, kReadIntFailed},
      {"download.odd.big", false, kReadIntFailed},
      {"download.odd.word", false, kReadIntFailed},
      {"download.odd.empty", false, kReadIntFailed},
      {"download.missing", false, kReadIntFailed},
      {"nothere.version", false, kReadIntFailed},
      // The last component is an attribute, never a child element.
      {"download.url", false, kReadIntFailed},
      // Keys that cannot be converted.
      {"download", false, kReadIntFailed},
      {"", false, kReadIntFailed},
      {".version", false, kReadIntFailed},
      {"download.", false, kReadIntFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starting from 12345 shows that a failed ReadInt overwrites the out value with
    // kReadIntFailed.
    int32_t value = 12345;
    EXPECT_EQ(xml->ReadInt(c.key, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

// ReadString succeeds for any present attribute, including an empty one, and on failure leaves the
// string exactly as it was.
TEST(XMLParseTest, ReadStringLeavesTheOutValueAloneOnFailure) {
  auto xml = Parsed(kSample);
  struct Case {
    const char* key;
    bool ok;
    const char* value;
  };
  const Case cases[] = {
      {"download.url.item_1.value", true, "https://b.example/download/x.exe"},
      {"download.name", true, "1061_1141_7a639d19/x.exe"},
      {"download.odd.empty", true, ""},
      // Attribute values keep their spaces; only element text is trimmed.
      {"download.odd.spaced", true, " 42 "},
      {"download.odd.text", false, "untouched"},
      {"download.url.item_2.value", false, "untouched"},
      // "note" is an element with text, not an attribute of download.
      {"download.note", false, "untouched"},
      {"download", false, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string value = "untouched";
    EXPECT_EQ(xml->ReadString(c.key, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
  // Root() exposes the underlying property tree. A plain get on the element path returns the
  // trimmed text, which ReadString cannot reach because it looks up attributes only.
  EXPECT_EQ(xml->Root().get<std::string>("download.note"), "padded text");
}

// Unsigned failures store kReadUIntFailed. A stored value equal to that default is treated as
// missing, which is why "dflt" holds it.
TEST(XMLParseTest, UnsignedReadsTreatTheirDefaultAsMissingAndLogConversionErrors) {
  auto xml = Parsed(
      "<a big=\"1099511627776\" max32=\"4294967295\" over32=\"4294967296\" neg=\"-1\""
      " word=\"abc\" dflt=\"999999\" frac=\"2.5\"/>");
  // LogCapture collects log lines while it lives; the successful reads that follow must add none.
  LogCapture log;
  uint64_t value64 = 0;
  EXPECT_TRUE(xml->ReadUInt64("a.big", value64));
  EXPECT_EQ(value64, 1099511627776ull);
  // 4294967296 is 2^32 and fits 64 bits. The same attribute fails ReadUInt32 further down because
  // it exceeds uint32.
  EXPECT_TRUE(xml->ReadUInt64("a.over32", value64));
  EXPECT_EQ(value64, 4294967296ull);
  uint32_t value32 = 0;
  EXPECT_TRUE(xml->ReadUInt32("a.max32", value32));
  EXPECT_EQ(value32, 4294967295u);
  EXPECT_TRUE(log.Lines().empty());

  // Present but not convertible: logged, default read.
  for (const char* key : {"a.neg", "a.word", "a.frac"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(xml->ReadUInt64(key, value64));
    EXPECT_EQ(value64, kReadUIntFailed);
  }
  EXPECT_FALSE(xml->ReadUInt32("a.over32", value32));
  EXPECT_EQ(value32, kReadUIntFailed);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "XMLParse: error read unsigned int from a.neg\n",
                             "XMLParse: error read unsigned int from a.word\n",
                             "XMLParse: error read unsigned int from a.frac\n",
                             "XMLParse: error read unsigned int from a.over32\n",
                         }));

  // Missing, or the default stored: a failed read, but no conversion error.
  EXPECT_FALSE(xml->ReadUInt64("a.dflt", value64));
  EXPECT_FALSE(xml->ReadUInt32("a.missing", value32));
  EXPECT_EQ(log.Lines().size(), 4u);
}

// ReadDouble returns true even for words, missing attributes and keys without a dot, and stores
// kReadDoubleDefault in each of those cases.
TEST(XMLParseTest, ReadDoubleAlwaysSucceeds) {
  auto xml = Parsed("<a ratio=\"0.25\" word=\"abc\"/>");
  double value = 0;
  EXPECT_TRUE(xml->ReadDouble("a.ratio", value));
  EXPECT_DOUBLE_EQ(value, 0.25);
  for (const char* key : {"a.word", "a.missing", "nodot"}) {
    SCOPED_TRACE(key);
    value = 0;
    EXPECT_TRUE(xml->ReadDouble(key, value));
    EXPECT_DOUBLE_EQ(value, kReadDoubleDefault);
  }
}

// Parsing stops at the first NUL, whatever length LoadXmlText is given.
TEST(XMLParseTest, TextIsParsedOnlyUpToItsFirstNul) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      // What follows the NUL would be a second, broken document.
      {std::string("<a v=\"1\"/>\0<a v=\"2\"/><unclosed>", 29), true},
      // The NUL cuts the document short.
      {std::string("<a v=\"1\">\0</a>", 14), false},
  };
  for (const Case& c : cases) {
    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), kS_OK);
    // The length argument covers the whole buffer; it must not matter.
    EXPECT_EQ(xml->LoadXmlText(c.text.data(), c.text.size()), c.ok);
    if (c.ok) {
      std::vector<std::string> seen;
      // Iterating Root() lists the top-level elements. A single "a" shows that nothing after the
      // NUL was added.
      for (const auto& child : xml->Root()) seen.push_back(child.first);
      EXPECT_EQ(seen, std::vector<std::string>{"a"});
      int32_t value = 0;
      EXPECT_TRUE(xml->ReadInt("a.v", value));
      EXPECT_EQ(value, 1);
    }
  }
}

// Every malformed text fails and leaves the earlier tree readable. The malformed texts are empty,
// whitespace-only, comment-only, unclosed, an unquoted attribute, and a bad or NUL character
// reference.
TEST(XMLParseTest, FailedParseKeepsThePreviousTree) {
  auto xml = Parsed("<a v=\"7\"/>");
  const char* bad[] = {"",
                       "   ",
                       "<!-- only a comment -->",
                       "<a v=\"1\">",
                       "<a v=1/>",
                       "not xml at all",
                       "<a v=\"x&#x;y\"/>",
                       "<a>&#0;</a>"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(xml->LoadXmlText(text, std::string(text).size()));
    int32_t value = 0;
    EXPECT_TRUE(xml->ReadInt("a.v", value));
    EXPECT_EQ(value, 7);
  }
  // A null pointer with zero length is refused rather than read.
  EXPECT_FALSE(xml->LoadXmlText(nullptr, 0));
}

// LoadXmlFile remembers the path, and the file's bytes, BOM and CR LF included, parse and replace
// the tree that was loaded from text.
TEST(XMLParseTest, FileLoadKeepsThePathAndReadsBytesAsTheyAre) {
  const std::wstring path = MachinePath("descriptor.xml");
  // A byte-order mark and CR LF line ends, as Windows editors save them.
  ASSERT_TRUE(WriteWholeFile(path,
                             "\xEF\xBB\xBF<download version=\"1\">\r\n<url size=\"3\"/>\r\n"
                             "</download>\r\n"));
  auto xml = Parsed("<other v=\"1\"/>");
  ASSERT_TRUE(xml->LoadXmlFile(path));
  EXPECT_EQ(xml->GetFilePath(), path);
  int32_t value = 0;
  EXPECT_TRUE(xml->ReadInt("download.url.size", value));
  EXPECT_EQ(value, 3);
  // "other.v" belonged to the text tree that the file load replaced, so it is gone.
  EXPECT_FALSE(xml->ReadInt("other.v", value));

  // A failed load keeps path and tree; a text load forgets the path.
  EXPECT_FALSE(xml->LoadXmlFile(MachinePath("missing.xml")));
  ASSERT_TRUE(WriteWholeFile(MachinePath("broken.xml"), "<download>"));
  EXPECT_FALSE(xml->LoadXmlFile(MachinePath("broken.xml")));
  EXPECT_EQ(xml->GetFilePath(), path);
  EXPECT_TRUE(xml->ReadInt("download.url.size", value));
  // 14 is the length of the literal without its NUL.
  ASSERT_TRUE(xml->LoadXmlText("<other v=\"1\"/>", 14));
  EXPECT_EQ(xml->GetFilePath(), L"");
  // After a text load no path is remembered, so Save has nowhere to write and returns kE_FAIL.
  EXPECT_EQ(xml->Save(), kE_FAIL);
}

TEST(XMLParseTest, FileWithEmbeddedNulEndsThere) {
  const std::wstring path = MachinePath("nul.xml");
  // The bytes after the NUL are not valid XML, so this load succeeds only because the file's
  // content is also cut at the NUL.
  ASSERT_TRUE(WriteWholeFile(path, std::string("<a v=\"1\"/>\0\xFF\xFE garbage", 21)));
  std::shared_ptr<IXMLParse> xml;
  ASSERT_EQ(CreateXMLParse(xml), kS_OK);
  ASSERT_TRUE(xml->LoadXmlFile(path));
  int32_t value = 0;
  EXPECT_TRUE(xml->ReadInt("a.v", value));
  EXPECT_EQ(value, 1);
}

// Clone copies both the tree and the path, so writing 2 to the original afterwards leaves the
// copy's value at 1.
TEST(XMLParseTest, CloneIsIndependent) {
  const std::wstring path = MachinePath("clone.xml");
  ASSERT_TRUE(WriteWholeFile(path, "<a v=\"1\"/>"));
  std::shared_ptr<IXMLParse> xml;
  ASSERT_EQ(CreateXMLParse(xml), kS_OK);
  ASSERT_TRUE(xml->LoadXmlFile(path));
  std::shared_ptr<IXMLParse> copy;
  ASSERT_EQ(xml->Clone(copy), kS_OK);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(xml->WriteInt("a.v", 2));

  int32_t value = 0;
  EXPECT_TRUE(copy->ReadInt("a.v", value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(copy->GetFilePath(), path);
  // The copy came from a file too, so it can save back to it.
  EXPECT_EQ(copy->Save(), kS_OK);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_NE(bytes.find("v=\"1\""), std::string::npos);
}

// Write calls set attributes on existing elements, creating or replacing the attribute with the
// number's text. They fail with a log line when an element on the path is missing. Put calls
// create the missing elements along the path.
TEST(XMLParseTest, WritesNeedTheElementUnlessTheyCreateThePath) {
  auto xml = Parsed("<download><url/></download>");
  LogCapture log;
  EXPECT_TRUE(xml->WriteInt("download.url.size", -3));
  EXPECT_TRUE(xml->WriteUInt64("download.size", 5000000000ull));
  // WriteString replaces the int written just before, since attribute values are stored as text
  // whatever call wrote them.
  EXPECT_TRUE(xml->WriteString("download.url.size", "replaced"));
  EXPECT_TRUE(log.Lines().empty());

  EXPECT_FALSE(xml->WriteUInt64("download.hash.size", 1));
  EXPECT_FALSE(xml->WriteInt("download.hash.size", 1));
  EXPECT_FALSE(xml->WriteString("nodot", "x"));
  EXPECT_FALSE(xml->WriteUInt32("download.hash.size", 1));
  EXPECT_FALSE(xml->WriteDouble("download.hash.ratio", 1));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "XMLParse: error WriteXML uint64_t to download.hash.size\n",
                             "XMLParse: error WriteXML int to download.hash.size\n",
                             "XMLParse: error WriteXML string to nodot\n",
                             "XMLParse: error WriteXML unsigned int to download.hash.size\n",
                             "XMLParse: error WriteXML double to download.hash.ratio\n",
                         }));
  // The failed writes did not create the missing hash element.
  EXPECT_FALSE(xml->Root().get_child_optional("download.hash"));

  EXPECT_TRUE(xml->PutInt("download.hash.item_0.size", 7));
  EXPECT_TRUE(xml->PutString("download.hash.item_0.value", "ABC"));
  // PutTextString sets an element's text rather than an attribute, creating "note" on the way.
  EXPECT_TRUE(xml->PutTextString("download.note", "hello"));
  EXPECT_FALSE(xml->PutInt("nodot", 1));

  std::string text;
  EXPECT_TRUE(xml->ReadString("download.url.size", text));
  EXPECT_EQ(text, "replaced");
  uint64_t size = 0;
  EXPECT_TRUE(xml->ReadUInt64("download.size", size));
  EXPECT_EQ(size, 5000000000ull);
  int32_t value = 0;
  EXPECT_TRUE(xml->ReadInt("download.hash.item_0.size", value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(xml->Root().get<std::string>("download.note"), "hello");
}

// RemoveAttribute deletes one attribute, and fails when it is already gone or the key has no dot.
// RemoveElement removes every child with the given name.
TEST(XMLParseTest, RemoveAttributeAndElement) {
  auto xml = Parsed("<d a=\"1\" b=\"2\"><x/><x/><y/></d>");
  EXPECT_TRUE(xml->RemoveAttribute("d.a"));
  EXPECT_FALSE(xml->RemoveAttribute("d.a"));
  EXPECT_FALSE(xml->RemoveAttribute("nodot"));
  int32_t value = 0;
  EXPECT_FALSE(xml->ReadInt("d.a", value));
  EXPECT_TRUE(xml->ReadInt("d.b", value));

  EXPECT_TRUE(xml->RemoveElement("d.x"));  // both x children
  EXPECT_FALSE(xml->RemoveElement("d.x"));
  EXPECT_FALSE(xml->RemoveElement("nothere.y"));
  std::vector<std::string> left;
  for (const auto& child : xml->Root().get_child("d")) left.push_back(child.first);
  // Attributes live under a "<xmlattr>" child, which stays first; of the elements only y remains.
  EXPECT_EQ(left, (std::vector<std::string>{"<xmlattr>", "y"}));
}

// SaveAs writes a utf-8 declaration, indents each level with one tab and escapes entities. Loading
// the file back decodes &amp; to &.
TEST(XMLParseTest, SaveWritesTabIndentedUtf8AndReadsBack) {
  const std::wstring path = MachinePath("saved.xml");
  auto xml = Parsed(
      "<download version=\"1\"><url size=\"1\"><item_0 value=\"a&amp;b\"/></url>"
      "</download>");
  ASSERT_EQ(xml->SaveAs(path), kS_OK);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<download version=\"1\">\n"
            "\t<url size=\"1\">\n"
            "\t\t<item_0 value=\"a&amp;b\"/>\n"
            "\t</url>\n"
            "</download>\n");

  std::shared_ptr<IXMLParse> back;
  ASSERT_EQ(CreateXMLParse(back), kS_OK);
  ASSERT_TRUE(back->LoadXmlFile(path));
  std::string value;
  EXPECT_TRUE(back->ReadString("download.url.item_0.value", value));
  EXPECT_EQ(value, "a&b");

  // A missing folder and an empty path both make SaveAs return kE_FAIL.
  EXPECT_EQ(xml->SaveAs(MachinePath("no/such/folder/x.xml")), kE_FAIL);
  EXPECT_EQ(xml->SaveAs(L""), kE_FAIL);
}

}  // namespace
