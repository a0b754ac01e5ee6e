/*
 * Turns a package stream into its size and MD5 digests, and those into the XML download descriptor
 * the setup reads. DigestPackage runs first and fills PackageDigests, leaving its output untouched
 * unless it succeeds. BuildDescriptorXml then checks the request and the digests against the
 * setup's limits. After that it builds a property tree holding the name from DescriptorName, one
 * URL per mirror from MirrorUrl and the hash list, and hands the tree to FormatXmlTree. Every
 * refusal comes back as false with a message in `error`.
 */
#include "lib/descriptor_writer.h"

#include <boost/property_tree/ptree.hpp>
#include <cctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "download/descriptor.h"
#include "download/download_types.h"
#include "download/xml_parse.h"
#include "system/md5.h"

namespace {

using boost::property_tree::ptree;

bool StartsWith(const std::string& text, const char* head) {
  return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// Characters a URL path carries without percent-encoding that every mirror
// and file system treats alike.
bool IsPlainNameCharacter(char c) {
  // The cast to unsigned char keeps isalnum defined for bytes above 0x7F, which a plain char would
  // pass as negative values.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '+';
}

// "." and ".." are refused by name because both pass the character check, yet in a path they would
// mean the folder itself or its parent.
bool CheckFileName(const std::string& name, std::string& error) {
  if (name.empty() || name == "." || name == "..") {
    error = "the package needs a file name";
    return false;
  }
  for (char c : name) {
    if (!IsPlainNameCharacter(c)) {
      error = "file name \"" + name +
              "\" has characters that cannot stand in a URL as they are; use only letters, "
              "digits and - . _ ~ +";
      return false;
    }
  }
  return true;
}

// The setup compares digests as exact strings: 32 upper-case hex digits.
bool IsDigestText(const std::string& digest) {
  // Lower-case hex is refused too, so a valid digest written in lower case still fails here.
  if (digest.size() != 32) return false;
  for (char c : digest) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Rounds up, so a short last block still counts. For example, 2500000 bytes with 1048576-byte
// blocks gives (2500000 + 1048575) / 1048576 = 3 blocks, and 0 bytes gives 0.
uint64_t BlockCount(uint64_t size) { return (size + kDigestBlockSize - 1) / kDigestBlockSize; }

// Each call adds a child "item_N" carrying a value attribute, so the list reads item_0, item_1 and
// so on, in the order of the calls.
void PutValueItem(ptree& list, size_t index, const std::string& value) {
  list.put("item_" + std::to_string(index) + ".<xmlattr>.value", value);
}

}  // namespace

// One pass feeds every piece both to the running whole-file MD5 and to its own block digest, so
// the stream is read only once.
bool DigestPackage(std::istream& in, PackageDigests& digests) {
  try {
    PackageDigests result;
    Md5 whole;
    std::vector<char> block(kDigestBlockSize);
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      const size_t got = static_cast<size_t>(in.gcount());
      // A size that is an exact multiple of the block ends with one more read that gets nothing;
      // that read must not add an empty block digest.
      if (got == 0) break;
      whole.Update(block.data(), got);
      result.blockDigests.push_back(DigestToHex(Md5Digest(block.data(), got), true));
      result.size += got;
    }
    // A short read ends with eof; anything else is a read error.
    if (in.bad() || !in.eof()) return false;
    result.wholeDigest = DigestToHex(whole.Final(), true);
    // `digests` is replaced only here, after the whole stream has been read without error.
    digests = std::move(result);
    return true;
  } catch (...) {
    // A stream set to throw, or no memory for the block.
    return false;
  }
}

// For id 7, version 12 and a digest beginning "3F2A9C01", the name is "7_12_3f2a9c01/setup.exe". A
// digest shorter than 8 characters gives whatever it has.
std::string DescriptorName(int32_t productId, int32_t versionNumber, const std::string& wholeDigest,
                           const std::string& fileName) {
  std::string head = wholeDigest.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::to_string(productId) + "_" + std::to_string(versionNumber) + "_" + head + "/" +
         fileName;
}

bool MirrorUrl(const std::string& prefix, const std::string& name, std::string& url,
               std::string& error) {
  const char* scheme = StartsWith(prefix, "https://")  ? "https://"
                       : StartsWith(prefix, "http://") ? "http://"
                                                       : nullptr;
  if (scheme == nullptr) {
    error = "mirror \"" + prefix + "\" must begin with http:// or https://";
    return false;
  }
  std::string base = prefix;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const size_t schemeLength = std::char_traits<char>::length(scheme);
  if (base.size() <= schemeLength || base[schemeLength] == '/') {
    error = "mirror \"" + prefix + "\" names no host";
    return false;
  }
  for (char c : base) {
    // Every byte up to the space, which covers all control characters, is refused, and so is DEL
    // (0x7F). Bytes above 0x7F pass, since the unsigned cast puts them above ' '.
    if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == 0x7f) {
      error = "mirror \"" + prefix + "\" has a space, control character, '?' or '#'";
      return false;
    }
  }
  url = base + "/download/" + name;
  // The limit applies to the whole URL, name included, so a long file name can push an acceptable
  // prefix over it.
  if (url.size() > kMaxMirrorUrlLength) {
    error = "mirror URL \"" + url + "\" is " + std::to_string(url.size()) +
            " bytes long; the setup takes at most " + std::to_string(kMaxMirrorUrlLength);
    return false;
  }
  return true;
}

bool BuildDescriptorXml(const DescriptorRequest& request, const PackageDigests& digests,
                        std::string& xml, std::string& error) {
  if (request.mirrorPrefixes.empty()) {
    error = "at least one mirror is needed";
    return false;
  }
  if (request.mirrorPrefixes.size() > kMaxMirrors) {
    error = std::to_string(request.mirrorPrefixes.size()) + " mirrors given; the setup reads " +
            "at most " + std::to_string(kMaxMirrors);
    return false;
  }
  if (request.productId < 0 || request.versionNumber < 0) {
    error = "the id and the version number must not be negative";
    return false;
  }
  if (!CheckFileName(request.fileName, error)) return false;
  if (digests.size == 0) {
    error = "the package is empty";
    return false;
  }
  // The setup reads the size as a signed 32-bit number, hence the 2147483647 ceiling.
  if (digests.size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    error = "the package is " + std::to_string(digests.size) +
            " bytes long; the setup takes at most 2147483647";
    return false;
  }
  // The block count must match BlockCount of the size and every digest must be well formed. The &=
  // keeps the result false once any check fails.
  bool digestsValid =
      IsDigestText(digests.wholeDigest) && digests.blockDigests.size() == BlockCount(digests.size);
  for (const std::string& digest : digests.blockDigests) digestsValid &= IsDigestText(digest);
  if (!digestsValid) {
    error = "the digests do not fit the package (one per 1 MiB block, 32 upper-case hex digits)";
    return false;
  }

  try {
    const std::string name = DescriptorName(request.productId, request.versionNumber,
                                            digests.wholeDigest, request.fileName);
    ptree download;
    download.put("<xmlattr>.version", kDescriptorVersion);
    download.put("<xmlattr>.size", digests.size);
    download.put("<xmlattr>.name", name);

    download.put("url.<xmlattr>.size", request.mirrorPrefixes.size());
    // The reference is to the "url" node that the put just above created.
    ptree& urlList = download.get_child("url");
    for (size_t i = 0; i < request.mirrorPrefixes.size(); ++i) {
      std::string url;
      // A bad prefix stops the build here, with the message that MirrorUrl left in `error`.
      if (!MirrorUrl(request.mirrorPrefixes[i], name, url, error)) return false;
      PutValueItem(urlList, i, url);
    }

    // One more than the block count because item_0 holds the whole-file digest and items 1 onward
    // hold the blocks in order.
    download.put("hash.<xmlattr>.size", 1 + digests.blockDigests.size());
    ptree& hashList = download.get_child("hash");
    PutValueItem(hashList, 0, digests.wholeDigest);
    for (size_t k = 0; k < digests.blockDigests.size(); ++k) {
      PutValueItem(hashList, k + 1, digests.blockDigests[k]);
    }

    ptree document;
    // Wrapping the tree in a root node gives the XML a single top-level download element.
    document.add_child("download", download);
    if (!FormatXmlTree(document, xml)) {
      error = "the descriptor could not be written as XML";
      return false;
    }
  } catch (...) {
    error = "out of memory while writing the descriptor";
    return false;
  }
  return true;
}
