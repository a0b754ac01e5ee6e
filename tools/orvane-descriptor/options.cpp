/*
 * Parses the orvane-descriptor command line into DescriptorOptions and supplies its usage text.
 * ParseDescriptorOptions walks the arguments as option and value pairs, collects every --mirror
 * and allows each other option once. It converts the two numbers with ParseNumber, and after the
 * loop it checks that every required option was seen. A --help returns success at once, and
 * arguments after it are not looked at.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

bool ParseNumber(const std::string& option, const std::string& text, int32_t& value,
                 std::string& error) {
  // At most 10 digits keeps strtoull far from overflow and leaves the range test to decide, so
  // "2147483648" is refused by the range and "02147483647" by its length. Requiring digits only
  // also rules out the sign and leading spaces that strtoull would accept.
  bool digitsOnly = !text.empty() && text.size() <= 10;
  for (char c : text) digitsOnly = digitsOnly && c >= '0' && c <= '9';
  const unsigned long long number = digitsOnly ? std::strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digitsOnly ||
      number > static_cast<unsigned long long>(std::numeric_limits<int32_t>::max())) {
    error = option + " wants a decimal number from 0 to 2147483647, not \"" + text + "\"";
    return false;
  }
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

const char* DescriptorUsage() {
  return "usage: orvane-descriptor --file PACKAGE --id32 N --version-number N\n"
         "                         --mirror URLPREFIX [--mirror URLPREFIX ...] [--out FILE]\n"
         "\n"
         "Writes the download descriptor of PACKAGE: its size, its name on the mirrors\n"
         "(\"<id32>_<version-number>_<md5 head>/<file name>\"), one URL per mirror\n"
         "(URLPREFIX + \"/download/\" + name; 1 to 10 mirrors) and the MD5 digests of the\n"
         "whole file and of every 1 MiB block. Without --out it goes to standard output.\n";
}

bool ParseDescriptorOptions(int argc, char** argv, DescriptorOptions& options, std::string& error) {
  bool haveId = false;
  bool haveVersion = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      return true;
    }
    if (option != "--file" && option != "--id32" && option != "--version-number" &&
        option != "--mirror" && option != "--out") {
      error = "unknown option \"" + option + "\"";
      return false;
    }
    // An option given as the last argument has no value to take.
    if (i + 1 >= argc) {
      error = option + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (option == "--mirror") {
      options.mirrorPrefixes.push_back(value);
      continue;
    }
    // For the paths, an empty string means "not seen yet", which holds because empty values are
    // refused below. The numbers need their own flags because 0 is a valid value.
    const bool repeated = (option == "--file" && !options.packagePath.empty()) ||
                          (option == "--id32" && haveId) ||
                          (option == "--version-number" && haveVersion) ||
                          (option == "--out" && !options.outPath.empty());
    if (repeated) {
      error = option + " is given twice";
      return false;
    }
    if (value.empty()) {
      error = option + " needs a value";
      return false;
    }
    if (option == "--file") {
      options.packagePath = value;
    } else if (option == "--out") {
      options.outPath = value;
    } else if (option == "--id32") {
      if (!ParseNumber(option, value, options.productId, error)) return false;
      haveId = true;
    } else {
      if (!ParseNumber(option, value, options.versionNumber, error)) return false;
      haveVersion = true;
    }
  }
  // Only the first missing option is reported. Success is exactly an empty `error`.
  if (options.packagePath.empty()) {
    error = "--file is missing";
  } else if (!haveId) {
    error = "--id32 is missing";
  } else if (!haveVersion) {
    error = "--version-number is missing";
  } else if (options.mirrorPrefixes.empty()) {
    error = "at least one --mirror is needed";
  }
  return error.empty();
}
