// The related-product parsers over any "download_info": each family's
// parser on the value, then the rewrite of a data object holding it. The
// entries found belong to the family, and "download_info" never survives
// the rewrite of a known family.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stats/json_doc.h"
#include "stats/related_product.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  JsonDoc value;
  if (!value.Parse(text)) return 0;
  for (int32_t kind = kProductKindNone; kind <= kProductKindUpscaler; ++kind) {
    const auto parser = CreateRelatedProductParser(kind, value);
    FUZZ_CHECK(parser != nullptr);
    std::vector<RelatedProductEntry> entries;
    FUZZ_CHECK(parser->Parse(entries));
    const std::vector<int32_t>& pids = parser->GetRelatedPids();
    for (const RelatedProductEntry& entry : entries) {
      FUZZ_CHECK(std::find(pids.begin(), pids.end(), entry.id) != pids.end());
    }
  }
  FUZZ_CHECK(CreateRelatedProductParser(kProductKindUpscaler + 1, value) == nullptr);

  for (int32_t kind = kProductKindNone - 1; kind <= kProductKindUpscaler + 1; ++kind) {
    JsonDoc data;
    FUZZ_CHECK(data.Parse("{}"));
    JsonDoc copy;
    FUZZ_CHECK(copy.Parse(text));
    data.AddValue(related_keys::kDownloadInfo, std::move(copy));
    ProcessRelatedProducts(data, kind, nullptr);
    const bool known = kind >= kProductKindNone && kind <= kProductKindUpscaler;
    FUZZ_CHECK(data.Has(related_keys::kDownloadInfo) == !known);
    JsonDoc printed;
    FUZZ_CHECK(printed.Parse(data.Print()));
  }
  return 0;
}
