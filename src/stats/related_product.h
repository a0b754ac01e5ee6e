// Related products: the maker's other products that the user-information
// service lists under "download_info", filtered by the family of the product
// being installed and rewritten into the flat members the statistics
// documents carry.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stats/json_doc.h"

// Product families, the productKind of the web statistics client.
constexpr int32_t kProductKindNone = 0;
constexpr int32_t kProductKindSuite = 1;
constexpr int32_t kProductKindStreaming = 2;
constexpr int32_t kProductKindMedia = 3;
constexpr int32_t kProductKindDrive = 4;
constexpr int32_t kProductKindUnlocker = 5;
constexpr int32_t kProductKindImaging = 6;
constexpr int32_t kProductKindUpscaler = 7;

// Names in the service's answer.
namespace related_keys {
constexpr char kDownloadInfo[] = "download_info";
constexpr char kPid[] = "pid";
constexpr char kName[] = "name";
constexpr char kUrls[] = "urls";
constexpr char kUrlSimple[] = "url_simple";
constexpr char kUrlSimpleNoDomain[] = "url_simple_nodomain";
constexpr char kDate[] = "date";
// Members added to the service's data object.
constexpr char kRelatedProduct[] = "related_product";
constexpr char kVisitTime[] = "visit_time";
constexpr char kRelatedProductName[] = "related_product_name";
constexpr char kRelatedProductsAll[] = "related_products_all";
}  // namespace related_keys

// One related product found in the answer; texts are empty when the answer
// does not give them.
struct RelatedProductEntry {
  int32_t id = 0;
  std::string name;
  std::string urlSimple;
  std::string urlSimpleNoDomain;
  std::string visitTime;
};

class IRelatedProductParser {
 public:
  virtual ~IRelatedProductParser() = default;

  // Appends the related products of the input, in input order. Always true.
  virtual bool Parse(std::vector<RelatedProductEntry>& entries) = 0;
  // The identifiers this family counts as related; built once per process.
  virtual const std::vector<int32_t>& GetRelatedPids() const = 0;
};

// Holds a view of the "download_info" value (valid while the document that
// holds it lives) and implements Parse over the family's GetRelatedPids.
class RelatedProductParserBase : public IRelatedProductParser {
 public:
  explicit RelatedProductParserBase(JsonView downloadInfo) : downloadInfo_(downloadInfo) {}

  bool Parse(std::vector<RelatedProductEntry>& entries) override;

 private:
  JsonView downloadInfo_;
};

// A new parser of the family `kind` over `downloadInfo`; none for a kind
// outside kProductKindNone..kProductKindUpscaler.
std::shared_ptr<IRelatedProductParser> CreateRelatedProductParser(int32_t kind,
                                                                  JsonView downloadInfo);

// The family of a product identifier (exact text); kProductKindNone for every
// identifier of no listed family, this product's among them.
int32_t ProductKindFromId(const std::string& productId);

// The leading decimal number of a text, read as C's atoi does (leading white
// space, an optional sign, digits up to the first other character; 0 when
// there are none), limited to the 32-bit range instead of overflowing.
int32_t LeadingDecimal(const std::string& text);

// printf-style line function, as the web statistics client's log callback.
using RelatedProductLog = void (*)(const char* format, ...);

// Rewrites the "download_info" member of the service's data object: the
// member is removed, and the related products of the family `productKind`
// become the members "related_product", "url_simple", "url_simple_nodomain",
// "visit_time", "related_product_name" and "related_products_all" (none when
// nothing is related; members data already has are kept). Without
// "download_info" nothing happens; for an unknown kind the failure is logged
// through `log` (when not null) and data is left as it was.
void ProcessRelatedProducts(JsonDoc& data, int32_t productKind, RelatedProductLog log);
