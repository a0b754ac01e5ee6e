// Command line of orvane-descriptor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DescriptorOptions {
  std::string packagePath;
  int32_t productId = 0;
  int32_t versionNumber = 0;
  std::vector<std::string> mirrorPrefixes;
  std::string outPath;  // empty: standard output
  bool help = false;
};

// Parses argv[1..]. False, with a message, on an unknown option, a missing
// or repeated value, a number that is not a non-negative decimal that fits
// 32 bits, or a missing --file, --id32, --version-number or --mirror.
bool ParseDescriptorOptions(int argc, char** argv, DescriptorOptions& options, std::string& error);

const char* DescriptorUsage();
