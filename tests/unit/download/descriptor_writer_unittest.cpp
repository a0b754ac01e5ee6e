/*
 * Tests the descriptor writer against the reader. DigestPackage reads a package stream into its
 * size, a hex MD5 of all bytes and one digest per 1 MiB block. BuildDescriptorXml turns a
 * DescriptorRequest and those digests into XML, which LoadDescriptorText must accept, giving back
 * the same size, digests and mirror URLs. MirrorUrl's prefix rules and each refusal of
 * BuildDescriptorXml are checked case by case, and every refusal must leave its output string
 * untouched.
 */
#include "lib/descriptor_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "download/descriptor.h"
#include "download/xml_parse.h"
#include "system/md5.h"

namespace {

// The block size the tests expect: block k covers bytes from k * kMiB.
constexpr size_t kMiB = 1048576;

// Deterministic bytes that differ from block to block.
std::string PackageBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 0x12345678u;
  for (char& c : bytes) {
    // A 32-bit linear congruential step that wraps modulo 2^32. Each byte is the state's top eight
    // bits, and the fixed seed gives the same bytes on every run.
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Md5Upper(const std::string& bytes, size_t offset, size_t length) {
  // The upper-case hex form that the writer's digests are compared with.
  return DigestToHex(Md5Digest(bytes.data() + offset, length), true);
}

PackageDigests DigestsOf(const std::string& bytes) {
  std::istringstream in(bytes);
  PackageDigests digests;
  // EXPECT rather than ASSERT, because ASSERT needs a void function; a failed read is still
  // reported.
  EXPECT_TRUE(DigestPackage(in, digests));
  return digests;
}

// A request that builds: the ids 1061 and 1141 show up in the stored name as "1061_1141_", and the
// second prefix ends in a slash that must not be doubled.
DescriptorRequest Request() {
  DescriptorRequest request;
  request.productId = 1061;
  request.versionNumber = 1141;
  request.fileName = "orvane_downloader_1141.exe";
  request.mirrorPrefixes = {"http://127.0.0.1:8080", "https://m2.example/"};
  return request;
}

TEST(DescriptorWriterTest, RoundTripOfTwoAndAHalfMiB) {
  // 2.5 MiB splits into blocks of 1 MiB, 1 MiB and 0.5 MiB.
  const std::string bytes = PackageBytes(2 * kMiB + kMiB / 2);
  const PackageDigests digests = DigestsOf(bytes);
  ASSERT_EQ(digests.size, bytes.size());
  const std::vector<std::string> blocks = {Md5Upper(bytes, 0, kMiB), Md5Upper(bytes, kMiB, kMiB),
                                           Md5Upper(bytes, 2 * kMiB, kMiB / 2)};
  EXPECT_EQ(digests.wholeDigest, Md5Upper(bytes, 0, bytes.size()));
  EXPECT_EQ(digests.blockDigests, blocks);

  std::string xml;
  std::string error;
  ASSERT_TRUE(BuildDescriptorXml(Request(), digests, xml, error)) << error;

  DownloadItem item;
  ASSERT_EQ(LoadDescriptorText(xml.c_str(), item), DownloadError::NoError) << xml;
  EXPECT_EQ(item.FileSize(), bytes.size());
  EXPECT_EQ(item.wholeDigest, Md5Upper(bytes, 0, bytes.size()));
  EXPECT_EQ(item.blockDigests, blocks);  // with item 0: four digest entries

  // The name's third part is the first 8 hex digits of the whole digest in lower case.
  std::string head = item.wholeDigest.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string name = "1061_1141_" + head + "/orvane_downloader_1141.exe";
  EXPECT_EQ(item.mirrors[0].url, "http://127.0.0.1:8080/download/" + name);
  EXPECT_EQ(item.mirrors[1].url, "https://m2.example/download/" + name);
  EXPECT_TRUE(item.mirrors[1].enabled);
  // Only the two supplied mirrors are enabled.
  EXPECT_FALSE(item.mirrors[2].enabled);

  // Parses the XML directly to read what the reader does not hand back: the stored name, and the
  // hash count, which is the 3 blocks plus the whole digest.
  std::shared_ptr<IXMLParse> parsed;
  ASSERT_EQ(CreateXMLParse(parsed), kS_OK);
  ASSERT_TRUE(parsed->LoadXmlText(xml.c_str(), xml.size()));
  std::string stored;
  EXPECT_TRUE(parsed->ReadString("download.name", stored));
  EXPECT_EQ(stored, name);
  int32_t count = 0;
  EXPECT_TRUE(parsed->ReadInt("download.hash.size", count));
  EXPECT_EQ(count, 4);
}

TEST(DescriptorWriterTest, BlocksAtTheBoundaries) {
  struct Case {
    size_t size;
    size_t blocks;
    size_t lastBlock;
  };
  const Case cases[] = {
      {1, 1, 1}, {kMiB - 1, 1, kMiB - 1}, {kMiB, 1, kMiB}, {kMiB + 1, 2, 1}, {2 * kMiB, 2, kMiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string bytes = PackageBytes(c.size);
    const PackageDigests digests = DigestsOf(bytes);
    EXPECT_EQ(digests.size, c.size);
    ASSERT_EQ(digests.blockDigests.size(), c.blocks);
    EXPECT_EQ(digests.blockDigests.back(), Md5Upper(bytes, c.size - c.lastBlock, c.lastBlock));
    EXPECT_EQ(digests.wholeDigest, Md5Upper(bytes, 0, c.size));
  }
  // An empty stream gives no blocks, and the whole digest is the MD5 of no bytes.
  const PackageDigests empty = DigestsOf("");
  EXPECT_EQ(empty.size, 0u);
  EXPECT_TRUE(empty.blockDigests.empty());
  EXPECT_EQ(empty.wholeDigest, "D41D8CD98F00B204E9800998ECF8427E");
}

// Hands out `good` bytes, then fails like a disk read error.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(size_t good) : data_(good, 'x') {
    // The get area holds exactly `good` bytes; once they are used up, the stream calls underflow,
    // which throws.
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string data_;
};

TEST(DescriptorWriterTest, ReadErrorIsReported) {
  // kMiB + 10 good bytes let the first full block be read before the failure hits, partway through
  // the second.
  FailingBuffer buffer(kMiB + 10);
  std::istream in(&buffer);
  PackageDigests digests;
  // 99 is a marker: a failed DigestPackage must leave size as it was.
  digests.size = 99;
  EXPECT_FALSE(DigestPackage(in, digests));
  EXPECT_EQ(digests.size, 99u);
}

TEST(DescriptorWriterTest, MirrorPrefixes) {
  struct Case {
    const char* prefix;
    const char* url;  // null: refused
  };
  const Case cases[] = {
      {"http://h.example", "http://h.example/download/n/f.exe"},
      {"http://h.example/", "http://h.example/download/n/f.exe"},
      {"https://127.0.0.1:8443//", "https://127.0.0.1:8443/download/n/f.exe"},
      {"http://h.example/mirror", "http://h.example/mirror/download/n/f.exe"},
      {"ftp://h.example", nullptr},
      {"HTTP://h.example", nullptr},
      {"h.example", nullptr},
      {"http://", nullptr},
      {"http:///path", nullptr},
      {"http://h example", nullptr},
      {"http://h.example/?q", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // "kept" shows that a refused prefix leaves url unchanged; error is empty exactly when the
    // prefix is accepted.
    std::string url = "kept";
    std::string error;
    EXPECT_EQ(MirrorUrl(c.prefix, "n/f.exe", url, error), c.url != nullptr);
    EXPECT_EQ(url, c.url != nullptr ? c.url : "kept");
    EXPECT_EQ(error.empty(), c.url != nullptr);
  }
}

TEST(DescriptorWriterTest, RefusesWhatTheSetupWouldReject) {
  const PackageDigests digests = DigestsOf(PackageBytes(3000));
  struct Case {
    const char* what;
    const char* message;  // part of the error text
    DescriptorRequest request;
    PackageDigests digests;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, const char* message, auto change) {
    // Each case starts from the default request and the digests of 3000 bytes, then one lambda
    // breaks one thing. message is a substring that must appear in the error text.
    Case c{what, message, Request(), digests};
    change(c.request, c.digests);
    cases.push_back(c);
  };
  add("no mirror", "at least one mirror",
      [](DescriptorRequest& r, PackageDigests&) { r.mirrorPrefixes.clear(); });
  add("eleven mirrors", "at most 10", [](DescriptorRequest& r, PackageDigests&) {
    r.mirrorPrefixes.assign(11, "http://m.example");
  });
  add("bad prefix", "must begin with http://",
      [](DescriptorRequest& r, PackageDigests&) { r.mirrorPrefixes.push_back("mirror.example"); });
  add("URL of 1040 bytes", "1040 bytes long", [](DescriptorRequest& r, PackageDigests&) {
    // prefix + "/download/" + "1061_1141_xxxxxxxx/" + file name
    const size_t fixed = std::string("/download/1061_1141_12345678/").size() + r.fileName.size();
    r.mirrorPrefixes = {"http://" + std::string(kMaxMirrorUrlLength + 1 - fixed - 7, 'h')};
  });
  add("negative id", "must not be negative",
      [](DescriptorRequest& r, PackageDigests&) { r.productId = -1; });
  add("space in the name", "cannot stand in a URL",
      [](DescriptorRequest& r, PackageDigests&) { r.fileName = "orvane setup.exe"; });
  add("no name", "needs a file name",
      [](DescriptorRequest& r, PackageDigests&) { r.fileName.clear(); });
  add("empty package", "is empty",
      [](DescriptorRequest&, PackageDigests& d) { d = DigestsOf(""); });
  // One past 2147483647, the largest size the writer accepts.
  add("over 2 GiB", "at most 2147483647",
      [](DescriptorRequest&, PackageDigests& d) { d.size = 2147483648ull; });
  add("lower-case digest", "digests do not fit", [](DescriptorRequest&, PackageDigests& d) {
    // The same kind of digest in lower case is refused.
    d.blockDigests[0] = "d41d8cd98f00b204e9800998ecf8427e";
  });
  add("a block digest short", "digests do not fit",
      [](DescriptorRequest&, PackageDigests& d) { d.size += kMiB; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string xml = "kept";
    std::string error;
    EXPECT_FALSE(BuildDescriptorXml(c.request, c.digests, xml, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A refused build leaves xml untouched.
    EXPECT_EQ(xml, "kept");
  }
}

TEST(DescriptorWriterTest, LongestAcceptedUrlAndTenMirrorsRoundTrip) {
  DescriptorRequest request = Request();
  const size_t fixed =
      std::string("/download/1061_1141_12345678/").size() + request.fileName.size();
  request.mirrorPrefixes.assign(10, "http://m.example");
  // Ten mirrors, the most allowed, and a last URL of exactly kMaxMirrorUrlLength, one byte less
  // than the refused case, so both limits are accepted together.
  request.mirrorPrefixes[9] = "http://" + std::string(kMaxMirrorUrlLength - fixed - 7, 'h');
  std::string xml;
  std::string error;
  // A 10-byte package keeps the digests small, since the test is about URLs.
  ASSERT_TRUE(BuildDescriptorXml(request, DigestsOf(PackageBytes(10)), xml, error)) << error;
  DownloadItem item;
  ASSERT_EQ(LoadDescriptorText(xml.c_str(), item), DownloadError::NoError);
  EXPECT_EQ(item.mirrors[9].url.size(), kMaxMirrorUrlLength);
  EXPECT_TRUE(item.mirrors[9].enabled);
}

}  // namespace
