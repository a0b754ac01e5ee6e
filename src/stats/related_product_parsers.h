// The product families' parsers: each differs from the base only in the list
// of identifiers it counts as related.
#pragma once
#include <cstdint>
#include <vector>

#include "stats/related_product.h"

// Kind 0: nothing is related.
class RelatedProductParserNone : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 1: 30 identifiers.
class RelatedProductParserSuite : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 2: 40 identifiers.
class RelatedProductParserStreaming : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 3: 2 identifiers.
class RelatedProductParserMedia : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 4: like kind 0, whose list it inherits.
class RelatedProductParserDrive : public RelatedProductParserNone {
 public:
  using RelatedProductParserNone::RelatedProductParserNone;
};

// Kind 5: 4 identifiers.
class RelatedProductParserUnlocker : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 6: 1 identifier.
class RelatedProductParserImaging : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};

// Kind 7: 1 identifier.
class RelatedProductParserUpscaler : public RelatedProductParserBase {
 public:
  using RelatedProductParserBase::RelatedProductParserBase;
  const std::vector<int32_t>& GetRelatedPids() const override;
};
