// The user-information service's answer, checked against a cached answer as
// the web statistics client checks it: the first byte picks the product
// family, the rest up to the first NUL is the cached result text, the rest
// after it the service's answer. The result text that comes out is always a
// JSON object (or the cached text, untouched).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "stats/check_new_version.h"
#include "stats/json_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest = fuzz::Text(data + 1, size - 1);
  const size_t split = rest.find('\0');
  const std::string cached = split == std::string::npos ? std::string() : rest.substr(0, split);
  const std::string answer = split == std::string::npos ? rest : rest.substr(split + 1);

  WebStatsConfig config;
  config.productKind = static_cast<int32_t>(data[0] % 10) - 1;  // -1 to 8, unknown ones included
  config.writeCache = false;
  WebStatsState state;
  state.resultText = cached;
  ApplyUserInfoAnswer(answer, config, state, CalendarDate(2024, 3, 1));
  if (state.resultText != cached) {
    JsonDoc result;
    FUZZ_CHECK(result.Parse(state.resultText));
    FUZZ_CHECK(result.IsObject());
    FUZZ_CHECK(result.Has("update_time"));
    FUZZ_CHECK(!result.Has("download_info") || config.productKind < 0 || config.productKind > 7);
  }
  return 0;
}
