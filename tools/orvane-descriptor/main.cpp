// orvane-descriptor: writes the download descriptor of a setup package for a
// list of mirrors. Exit codes: 0 written, 1 the package cannot be read or
// described, or the output cannot be written, 2 bad command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "download/download_types.h"
#include "lib/descriptor_writer.h"
#include "options.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Fail(int code, const std::string& message) {
  std::cerr << "orvane-descriptor: " << message << "\n";
  if (code == kExitUsage) std::cerr << "\n" << DescriptorUsage();
  return code;
}

// Refuses what would fail after the package has been read: the mirror
// count and the prefixes (the full URLs are checked once the name is known).
bool CheckMirrors(const DescriptorOptions& options, std::string& error) {
  if (options.mirrorPrefixes.size() > kMaxMirrors) {
    error = std::to_string(options.mirrorPrefixes.size()) + " mirrors given; the setup reads at " +
            "most " + std::to_string(kMaxMirrors);
    return false;
  }
  for (const std::string& prefix : options.mirrorPrefixes) {
    std::string url;
    if (!MirrorUrl(prefix, "x", url, error)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DescriptorOptions options;
  std::string error;
  if (!ParseDescriptorOptions(argc, argv, options, error)) return Fail(kExitUsage, error);
  if (options.help) {
    std::cout << DescriptorUsage();
    return 0;
  }
  if (!CheckMirrors(options, error)) return Fail(kExitUsage, error);

  std::error_code status;
  if (!std::filesystem::exists(options.packagePath, status)) {
    return Fail(kExitFailed, "cannot find \"" + options.packagePath + "\"");
  }
  if (!std::filesystem::is_regular_file(options.packagePath, status)) {
    return Fail(kExitFailed, "\"" + options.packagePath + "\" is not a regular file");
  }
  std::ifstream package(options.packagePath, std::ios::binary);
  if (!package) return Fail(kExitFailed, "cannot open \"" + options.packagePath + "\"");
  PackageDigests digests;
  if (!DigestPackage(package, digests)) {
    return Fail(kExitFailed, "error while reading \"" + options.packagePath + "\"");
  }

  DescriptorRequest request;
  request.productId = options.productId;
  request.versionNumber = options.versionNumber;
  request.fileName = std::filesystem::path(options.packagePath).filename().string();
  request.mirrorPrefixes = options.mirrorPrefixes;
  std::string xml;
  if (!BuildDescriptorXml(request, digests, xml, error)) return Fail(kExitFailed, error);

  if (options.outPath.empty()) {
    std::cout << xml;
    std::cout.flush();
    return std::cout ? 0 : Fail(kExitFailed, "cannot write to standard output");
  }
  std::ofstream out(options.outPath, std::ios::binary | std::ios::trunc);
  out << xml;
  out.close();
  if (!out) return Fail(kExitFailed, "cannot write \"" + options.outPath + "\"");
  return 0;
}
