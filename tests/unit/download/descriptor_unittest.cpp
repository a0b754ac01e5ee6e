/*
 * Checks the descriptor reader by building descriptor XML from a Doc, loading it through
 * LoadDescriptorText or LoadDescriptorFile into a DownloadItem, and comparing the returned
 * DownloadError and the filled fields. DescriptorText writes a download element with version and
 * size attributes, a url list of item_N mirror URLs and a hash list of item_N digests. The tests
 * expect hash item 0 back as the whole digest and the later items as block digests. Each test
 * changes one or two fields of a Doc whose defaults load cleanly, so the expected code shows which
 * check fails first. The last test checks DownloadErrorName.
 */
#include "download/descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/error_codes.h"
#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"

namespace {

// A descriptor document; a null attribute text leaves the attribute out.
struct Doc {
  // Every default is a value the loader accepts, so a case that changes one field sees only that
  // field's effect.
  const char* version = "1";
  // 2621440 is two and a half times 1048576.
  const char* size = "2621440";
  // urlSize is the declared list length and urlItems the number of items written, so the two can
  // disagree: size "3" with two items gives ConfigLoadUrlError.
  const char* urlSize = "2";
  int urlItems = 2;
  // Four hash items: item 0 becomes wholeDigest and items 1 to 3 become blockDigests, as the first
  // test expects.
  const char* hashSize = "4";
  int hashItems = 4;
  size_t urlLength = 0;  // pad mirror URLs to this length when non-zero
};

// The leading space lets attributes be concatenated directly, and a null value gives an empty
// string, which drops the attribute and reaches the missing-attribute paths.
std::string Attribute(const char* name, const char* value) {
  return value == nullptr ? "" : std::string(" ") + name + "=\"" + value + "\"";
}

std::string MirrorUrlText(int i, size_t length) {
  std::string url = "http://m" + std::to_string(i) + ".example/download/1_2_abcdef01/x.exe";
  // Padding goes before "/download", so the host part grows and the path stays the same. The base
  // URL is 45 bytes, so a length of 50 inserts five 'p' and gives a URL of exactly 50 bytes. Any
  // length of 45 or less leaves the URL unchanged.
  if (url.size() < length) url.insert(url.find("/download"), length - url.size(), 'p');
  return url;
}

std::string DigestText(int k) { return "DIGEST_" + std::to_string(k); }

// Items are numbered from 0 in each list, and their counts come from urlItems and hashItems
// regardless of the size attributes.
std::string DescriptorText(const Doc& doc) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<download" +
                     Attribute("version", doc.version) + Attribute("size", doc.size) +
                     " name=\"1_2_abcdef01/x.exe\">\n  <url" + Attribute("size", doc.urlSize) +
                     ">\n";
  for (int i = 0; i < doc.urlItems; ++i) {
    text +=
        "    <item_" + std::to_string(i) + " value=\"" + MirrorUrlText(i, doc.urlLength) + "\"/>\n";
  }
  text += "  </url>\n  <hash" + Attribute("size", doc.hashSize) + ">\n";
  for (int k = 0; k < doc.hashItems; ++k) {
    text += "    <item_" + std::to_string(k) + " value=\"" + DigestText(k) + "\"/>\n";
  }
  return text + "  </hash>\n</download>\n";
}

DownloadError Load(const Doc& doc, DownloadItem& item) {
  // The temporary string lives until the full expression ends, so the c_str pointer stays valid
  // for the whole call.
  return LoadDescriptorText(DescriptorText(doc).c_str(), item);
}

// Counts slots whose enabled flag is set, which the tests use as the number of mirrors a load
// accepted.
size_t EnabledMirrors(const DownloadItem& item) {
  size_t count = 0;
  for (const MirrorRecord& mirror : item.mirrors) count += mirror.enabled ? 1 : 0;
  return count;
}

TEST(DescriptorTest, WellFormedDescriptorFillsTheItem) {
  DownloadItem item;
  ASSERT_EQ(Load(Doc(), item), DownloadError::NoError);
  EXPECT_EQ(item.size, 2621440);
  EXPECT_EQ(EnabledMirrors(item), 2u);
  EXPECT_EQ(item.mirrors[0].url, MirrorUrlText(0, 0));
  EXPECT_EQ(item.mirrors[1].url, MirrorUrlText(1, 0));
  // Slot 2 exists but stays empty: only as many slots as the url size are filled.
  EXPECT_TRUE(item.mirrors[2].url.empty());
  EXPECT_EQ(item.wholeDigest, DigestText(0));
  EXPECT_EQ(item.blockDigests,
            (std::vector<std::string>{DigestText(1), DigestText(2), DigestText(3)}));
}

TEST(DescriptorTest, VersionDecidesAcceptance) {
  struct Case {
    const char* version;
    DownloadError expected;
  };
  // Missing, empty, non-numeric or large negative versions fail; 0 and 1 load; 2 and above report
  // NeedUpdateDownload instead of a load error.
  const Case cases[] = {
      {nullptr, DownloadError::ConfigLoadVersionError},
      {"", DownloadError::ConfigLoadVersionError},
      {"one", DownloadError::ConfigLoadVersionError},
      {"-9999999", DownloadError::ConfigLoadVersionError},
      {"0", DownloadError::NoError},
      {"1", DownloadError::NoError},
      {"2", DownloadError::NeedUpdateDownload},
      {"2147483647", DownloadError::NeedUpdateDownload},
  };
  for (const Case& c : cases) {
    // A null version gets a printable label for the trace.
    SCOPED_TRACE(c.version == nullptr ? "(missing)" : c.version);
    Doc doc;
    doc.version = c.version;
    DownloadItem item;
    EXPECT_EQ(Load(doc, item), c.expected);
  }
}

TEST(DescriptorTest, FirstFailingStepGivesTheCode) {
  struct Case {
    const char* what;
    Doc doc;
    DownloadError expected;
  };
  std::vector<Case> cases;
  // Each case starts from the default Doc and applies one lambda, so it differs from a loadable
  // document only by that change.
  auto add = [&cases](const char* what, DownloadError expected, auto change) {
    Doc doc;
    change(doc);
    cases.push_back({what, doc, expected});
  };
  add("no size", DownloadError::ConfigLoadFileSizeError, [](Doc& d) { d.size = nullptr; });
  // 4294967296 is 2^32, one past what 32 bits hold.
  add("size over 32 bits", DownloadError::ConfigLoadFileSizeError,
      [](Doc& d) { d.size = "4294967296"; });
  // A negative size would become a length of nearly 4 GiB.
  add("size -1", DownloadError::ConfigLoadFileSizeError, [](Doc& d) { d.size = "-1"; });
  add("size -2147483647", DownloadError::ConfigLoadFileSizeError,
      [](Doc& d) { d.size = "-2147483647"; });
  add("no url size", DownloadError::ConfigLoadUrlSizeError, [](Doc& d) { d.urlSize = nullptr; });
  // A declared size of 3 with only two items written sends the reader after an item_2 that is not
  // there.
  add("url size above its items", DownloadError::ConfigLoadUrlError,
      [](Doc& d) { d.urlSize = "3"; });
  add("no hash size", DownloadError::ConfigLoadHashSizeError, [](Doc& d) { d.hashSize = nullptr; });
  add("hash size above its items", DownloadError::ConfigLoadHashError,
      [](Doc& d) { d.hashSize = "5"; });
  // Several faults: the earliest step reports.
  add("no url size and no hash", DownloadError::ConfigLoadUrlSizeError, [](Doc& d) {
    d.urlSize = nullptr;
    d.hashSize = nullptr;
  });
  // The version is checked before the size: version 2 reports NeedUpdateDownload even though the
  // size is missing.
  add("version 2 and no size", DownloadError::NeedUpdateDownload, [](Doc& d) {
    d.version = "2";
    d.size = nullptr;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadItem item;
    EXPECT_EQ(Load(c.doc, item), c.expected);
  }
}

TEST(DescriptorTest, AtMostTenMirrorsAreRead) {
  struct Case {
    int items;
    DownloadError expected;
  };
  // With size 12 the reader stops after item 9: items 10 and 11 may be absent.
  for (const Case& c : {Case{12, DownloadError::NoError}, Case{10, DownloadError::NoError},
                        Case{9, DownloadError::ConfigLoadUrlError}}) {
    SCOPED_TRACE(c.items);
    Doc doc;
    doc.urlSize = "12";
    doc.urlItems = c.items;
    DownloadItem item;
    ASSERT_EQ(Load(doc, item), c.expected);
    if (c.expected != DownloadError::NoError) continue;
    // The count equals kMaxMirrors, not 12: a longer list is cut rather than refused.
    EXPECT_EQ(EnabledMirrors(item), kMaxMirrors);
    for (size_t i = 0; i < kMaxMirrors; ++i) {
      EXPECT_EQ(item.mirrors[i].url, MirrorUrlText(static_cast<int>(i), 0));
    }
  }
}

TEST(DescriptorTest, MirrorUrlMustBeShorterThan1040Bytes) {
  // kMaxMirrorUrlLength itself is accepted and one byte more is refused.
  for (size_t length : {kMaxMirrorUrlLength, kMaxMirrorUrlLength + 1}) {
    SCOPED_TRACE(length);
    Doc doc;
    // Both items get the same padding, since MirrorUrlText uses doc.urlLength for every item.
    doc.urlItems = 2;
    doc.urlLength = length;
    DownloadItem item;
    const DownloadError result = Load(doc, item);
    if (length <= kMaxMirrorUrlLength) {
      ASSERT_EQ(result, DownloadError::NoError);
      EXPECT_EQ(item.mirrors[1].url.size(), length);
    } else {
      EXPECT_EQ(result, DownloadError::ConfigLoadUrlError);
      // Item 0 is already too long: no mirror is left enabled.
      EXPECT_EQ(EnabledMirrors(item), 0u);
    }
  }
}

TEST(DescriptorTest, EmptyHashListIsAccepted) {
  // "-1" behaves like "0": a size below one reads no items.
  for (const char* size : {"0", "-1"}) {
    SCOPED_TRACE(size);
    Doc doc;
    doc.hashSize = size;  // the items stay in the document but are not read
    DownloadItem item;
    ASSERT_EQ(Load(doc, item), DownloadError::NoError);
    EXPECT_EQ(item.wholeDigest, "");
    EXPECT_TRUE(item.blockDigests.empty());
  }
}

TEST(DescriptorTest, ReloadReplacesWhatTheDescriptorGives) {
  DownloadItem item;
  ASSERT_EQ(Load(Doc(), item), DownloadError::NoError);
  item.targetPath = "C:\\Users\\u\\Downloads\\x.exe";
  item.threadsPerMirror = 5;

  // Mirror slots, size and digests from the larger load are all replaced. targetPath and
  // threadsPerMirror, which the descriptor does not carry, keep the caller's values.
  Doc smaller;
  smaller.urlSize = "1";
  smaller.hashSize = "1";
  smaller.size = "7";
  ASSERT_EQ(Load(smaller, item), DownloadError::NoError);
  EXPECT_EQ(item.size, 7);
  EXPECT_EQ(EnabledMirrors(item), 1u);
  EXPECT_TRUE(item.mirrors[1].url.empty());
  EXPECT_EQ(item.wholeDigest, DigestText(0));
  EXPECT_TRUE(item.blockDigests.empty());
  EXPECT_EQ(item.targetPath, "C:\\Users\\u\\Downloads\\x.exe");
  EXPECT_EQ(item.threadsPerMirror, 5);
}

TEST(DescriptorTest, TextThatDoesNotParseIsAConfigLoadError) {
  DownloadItem item;
  // An element that is never closed does not parse.
  EXPECT_EQ(LoadDescriptorText("<download version=\"1\">", item), DownloadError::ConfigLoadError);
  EXPECT_EQ(LoadDescriptorText("", item), DownloadError::ConfigLoadError);
  // A null pointer is reported like text that does not parse.
  EXPECT_EQ(LoadDescriptorText(nullptr, item), DownloadError::ConfigLoadError);
  // Parses, but is not a descriptor.
  EXPECT_EQ(LoadDescriptorText("<root/>", item), DownloadError::ConfigLoadVersionError);
}

TEST(DescriptorTest, DescriptorFile) {
  const std::wstring path = AnsiToWide(MachineRoot() + "/descriptor.xml");
  ASSERT_TRUE(WriteWholeFile(path, DescriptorText(Doc())));
  DownloadItem item;
  EXPECT_EQ(LoadDescriptorFile(path, item), DownloadError::NoError);
  EXPECT_EQ(item.size, 2621440);
  // A file that does not exist gives the same code as text that does not parse.
  EXPECT_EQ(LoadDescriptorFile(path + L".missing", item), DownloadError::ConfigLoadError);
}

TEST(DescriptorTest, PlaceholderDescriptorIsAcceptedWithoutMirrors) {
  // The document a build embeds when it names no package.
  const std::string path =
      std::string(ORVANE_SOURCE_ROOT) + "/src/resources/descriptor_placeholder.xml";
  DownloadItem item;
  // Read from the source tree, so the test needs ORVANE_SOURCE_ROOT to point at it.
  ASSERT_EQ(LoadDescriptorFile(AnsiToWide(path), item), DownloadError::NoError);
  EXPECT_EQ(EnabledMirrors(item), 0u);
  EXPECT_EQ(item.size, 0);
}

TEST(DownloadErrorNameTest, NamesCodesAndNumbersTheRest) {
  struct Case {
    int32_t code;
    const char* name;
  };
  const Case cases[] = {
      {0, "NoError"},
      {2, "NeedUpdateDownload"},
      {4, "ConfigLoadError"},
      {10, "ConfigLoadHashError"},
      {21, "CheckHashError"},
      {22, "22"},
      {-1, "-1"},
  };
  // Known codes give their enum names, and codes without one, such as 22 and -1, come back as
  // decimal text.
  for (const Case& c : cases) EXPECT_EQ(DownloadErrorName(c.code), c.name);
  // The enum overload gives the same names as the integer one.
  EXPECT_EQ(DownloadErrorName(DownloadError::ConfigLoadUrlError), "ConfigLoadUrlError");
}

}  // namespace
