// Writing a download descriptor for a package: its size, its name on the
// mirrors, the mirror URLs and the MD5 digests of the whole file and of every
// 1 MiB block. The release tool orvane-descriptor is a thin shell around it.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Size and digests of a package, digests as 32 upper-case hex digits.
struct PackageDigests {
  uint64_t size = 0;
  std::string wholeDigest;
  // MD5 of block k (bytes k * 1 MiB up to the next MiB or the end).
  std::vector<std::string> blockDigests;
};

// Reads `in` to its end in 1 MiB pieces, never holding more than one.
// False when the stream fails before its end.
bool DigestPackage(std::istream& in, PackageDigests& digests);

struct DescriptorRequest {
  int32_t productId = 0;      // first number of the name (the package's id32)
  int32_t versionNumber = 0;  // second number of the name
  std::string fileName;       // last component of the package's path
  // Mirror address prefixes ("http://host[:port]", with or without a
  // trailing slash); each URL is prefix + "/download/" + name.
  std::vector<std::string> mirrorPrefixes;
};

// "<id>_<version>_<first 8 hex digits of the whole MD5, lower case>/<file name>".
std::string DescriptorName(int32_t productId, int32_t versionNumber, const std::string& wholeDigest,
                           const std::string& fileName);

// `prefix` (trailing slashes dropped) + "/download/" + name. False, with a
// message, when the prefix is not an http:// or https:// address with a host.
bool MirrorUrl(const std::string& prefix, const std::string& name, std::string& url,
               std::string& error);

// The descriptor XML for a package. False, with a message in `error`, when
// the request cannot make a descriptor the setup accepts: no mirror or more
// than ten, a bad prefix, a URL of 1040 bytes or more, a negative number, a
// file name that cannot stand in a URL as it is, an empty package or one
// larger than 2147483647 bytes.
bool BuildDescriptorXml(const DescriptorRequest& request, const PackageDigests& digests,
                        std::string& xml, std::string& error);
