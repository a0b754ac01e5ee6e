// The web statistics client's cache file: Base64 text read back from a file
// anyone on the machine may have written. Any text decodes to some bytes;
// bytes encoded and decoded again come back unchanged; the file round trip
// through the cache functions gives the same.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "stats/json_doc.h"
#include "stats/web_stats_cache.h"
#include "system/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::Text(data, size);

  const std::string decoded = Base64Decode(bytes);
  FUZZ_CHECK(decoded.size() <= bytes.size() * 3 / 4 + 2);
  JsonDoc result;
  result.Parse(decoded);  // what the client does with the cached text

  const std::string encoded = Base64Encode(bytes);
  FUZZ_CHECK(encoded.size() == (bytes.size() + 2) / 3 * 4);
  FUZZ_CHECK(Base64Decode(encoded) == bytes);

  const std::string path = (fuzz::ScratchFolder() / "cache.dat").string();
  FUZZ_CHECK(SaveWebStatsCache(path, bytes));
  std::string loaded = "stale";
  FUZZ_CHECK(LoadWebStatsCache(path, loaded));
  FUZZ_CHECK(loaded == bytes);
  return 0;
}
