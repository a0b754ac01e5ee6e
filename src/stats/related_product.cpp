/*
 * Turns the service's "download_info" array into flat related-product members of the same data
 * object. ProcessRelatedProducts picks a parser by family, the parser's Parse walks the array and
 * keeps only elements whose "pid" is in that family's list, and AddRelatedMembers writes the first
 * match as top-level members plus every match in "related_products_all". Exceptions are caught at
 * each level, so a malformed answer yields fewer or no members rather than a failure.
 */
#include "stats/related_product.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "stats/related_product_parsers.h"

namespace {

using namespace related_keys;

// The six characters C's isspace accepts in the "C" locale, tested without calling it on a
// possibly negative char.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One element of "download_info" as an entry; false when it is not an object
// with a string "pid" or that identifier is not related.
bool EntryOf(const JsonView& element, const std::vector<int32_t>& related,
             RelatedProductEntry& entry) {
  std::string pidText;
  if (!element.IsObject() || !element.GetString(kPid, pidText)) return false;
  // A pid text like "57" gives 57; a text without leading digits gives 0, which no family's list
  // holds, so such elements are dropped.
  const int32_t pid = LeadingDecimal(pidText);
  if (std::find(related.begin(), related.end(), pid) == related.end()) return false;

  entry.id = pid;
  element.GetString(kName, entry.name);
  JsonView urls;
  // Only the first URL record counts; its "date" becomes the visit time, and without any URLs the
  // three texts stay empty.
  if (element.GetArray(kUrls, urls) && urls.Size() > 0) {
    const JsonView first = urls.At(0);
    first.GetString(kUrlSimple, entry.urlSimple);
    first.GetString(kUrlSimpleNoDomain, entry.urlSimpleNoDomain);
    first.GetString(kDate, entry.visitTime);
  }
  return true;
}

// The output members, in their order; each is kept when data has it already.
void AddRelatedMembers(JsonDoc& data, const std::vector<RelatedProductEntry>& entries) {
  // Precondition: entries is not empty; ProcessRelatedProducts checks this before calling.
  const RelatedProductEntry& first = entries.front();
  data.AddInt(kRelatedProduct, first.id);
  data.AddString(kUrlSimple, first.urlSimple);
  data.AddString(kUrlSimpleNoDomain, first.urlSimpleNoDomain);
  data.AddString(kVisitTime, first.visitTime);

  JsonDoc names = JsonDoc::NewArray();
  // The name array holds the first product's name only, while the full list below holds every
  // entry.
  names.AppendString(first.name);
  data.AddValue(kRelatedProductName, std::move(names));

  JsonDoc all = JsonDoc::NewArray();
  for (const RelatedProductEntry& entry : entries) {
    JsonDoc product;
    product.AddInt(kRelatedProduct, entry.id);
    product.AddString(kRelatedProductName, entry.name);
    product.AddString(kUrlSimple, entry.urlSimple);
    product.AddString(kUrlSimpleNoDomain, entry.urlSimpleNoDomain);
    product.AddString(kVisitTime, entry.visitTime);
    all.AppendValue(std::move(product));
  }
  data.AddValue(kRelatedProductsAll, std::move(all));
}

}  // namespace

bool RelatedProductParserBase::Parse(std::vector<RelatedProductEntry>& entries) {
  try {
    // A throw from the list or from walking the array ends the loop; entries keeps what was
    // appended before it.
    const std::vector<int32_t>& related = GetRelatedPids();
    for (const JsonView& element : downloadInfo_.Elements()) {
      // A failure inside one element costs that element only.
      try {
        RelatedProductEntry entry;
        if (EntryOf(element, related, entry)) entries.push_back(std::move(entry));
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  // Failures are never reported, so callers learn the outcome only from how many entries were
  // appended.
  return true;
}

std::shared_ptr<IRelatedProductParser> CreateRelatedProductParser(int32_t kind,
                                                                  JsonView downloadInfo) {
  // An allocation failure also yields no parser, just like an unknown kind.
  try {
    switch (kind) {
      case kProductKindNone:
        return std::make_shared<RelatedProductParserNone>(downloadInfo);
      case kProductKindSuite:
        return std::make_shared<RelatedProductParserSuite>(downloadInfo);
      case kProductKindStreaming:
        return std::make_shared<RelatedProductParserStreaming>(downloadInfo);
      case kProductKindMedia:
        return std::make_shared<RelatedProductParserMedia>(downloadInfo);
      case kProductKindDrive:
        return std::make_shared<RelatedProductParserDrive>(downloadInfo);
      case kProductKindUnlocker:
        return std::make_shared<RelatedProductParserUnlocker>(downloadInfo);
      case kProductKindImaging:
        return std::make_shared<RelatedProductParserImaging>(downloadInfo);
      case kProductKindUpscaler:
        return std::make_shared<RelatedProductParserUpscaler>(downloadInfo);
      default:
        return nullptr;
    }
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The match is on the exact text, so "057" or " 57" gives kProductKindNone.
int32_t ProductKindFromId(const std::string& productId) {
  struct KindOfId {
    const char* id;
    int32_t kind;
  };
  static constexpr KindOfId kKinds[] = {
      {"57", kProductKindSuite},     {"58", kProductKindSuite},    {"48", kProductKindStreaming},
      {"49", kProductKindStreaming}, {"31", kProductKindMedia},    {"12", kProductKindMedia},
      {"203", kProductKindDrive},    {"204", kProductKindDrive},   {"20", kProductKindUnlocker},
      {"90", kProductKindImaging},   {"92", kProductKindUpscaler},
  };
  for (const KindOfId& entry : kKinds) {
    if (productId == entry.id) return entry.kind;
  }
  return kProductKindNone;
}

int32_t LeadingDecimal(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulated as a magnitude in 64 bits and held at the 32-bit limits.
  constexpr int64_t kMaxMagnitude = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Clamping at each step keeps the product within 64 bits: 2147483648 * 10 + 9 is far below the
    // int64_t limit.
    magnitude = std::min(kMaxMagnitude, magnitude * 10 + (text[at] - '0'));
  }
  // "-99999999999" stops at magnitude 2147483648 and gives -2147483648; "99999999999" gives
  // 2147483647; "+" or "abc" give 0.
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

void ProcessRelatedProducts(JsonDoc& data, int32_t productKind, RelatedProductLog log) {
  try {
    const JsonView downloadInfo = data.Member(kDownloadInfo);
    if (!downloadInfo.IsValid()) return;

    std::shared_ptr<IRelatedProductParser> parser =
        CreateRelatedProductParser(productKind, downloadInfo);
    if (!parser) {
      if (log != nullptr) {
        log("Error: create related product parser failed, eproduct=%d\n", productKind);
      }
      return;
    }
    std::vector<RelatedProductEntry> entries;
    // Parse copies every text into the entries, so they remain valid after the member is removed
    // below.
    parser->Parse(entries);
    // The parser's view goes with the member.
    parser.reset();
    // The member goes even when nothing matched; only a missing member or an unknown kind leaves
    // data unchanged.
    data.Remove(kDownloadInfo);

    if (!entries.empty()) AddRelatedMembers(data, entries);
  } catch (const std::exception&) {
    // Nothing of the answer may stop the client; data keeps what it has.
  }
}
