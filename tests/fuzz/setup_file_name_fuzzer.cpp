// The setup file's name, which whoever hands out the setup may choose: the
// option and source words it yields hold only the characters the parser
// keeps, and without a number part both stay as they were.
#include <cstdint>
#include <string>

#include "app/run_options.h"
#include "fuzz/fuzz_support.h"

namespace {

bool OnlyKeptCharacters(const std::string& text) {
  for (char c : text) {
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!kept) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The name as UTF-16 units, with a folder in front as the module path has.
  const std::wstring name = fuzz::WideUnits(data, size);
  for (const std::wstring& path : {L"C:\\Users\\u\\Downloads\\" + name, name}) {
    RunOptions options;
    options.installOption = "kept";
    options.installSource = "kept";
    options.appFrom = "from";
    ParseSetupFileNameFrom(path, options);
    FUZZ_CHECK(options.appFrom == "from");
    const bool untouched = options.installOption == "kept" && options.installSource == "kept";
    if (!untouched) {
      FUZZ_CHECK(OnlyKeptCharacters(options.installOption));
      FUZZ_CHECK(OnlyKeptCharacters(options.installSource));
    }
  }
  return 0;
}
