/*
 * Tests the product answer functions in two forms: one takes an explicit configuration built from
 * TestProductConfig fields, and one reads the process-wide object. Cases cover folder names, the
 * 64-bit edition decision, edition kinds, the supported-systems mask, product ids and thank-you
 * addresses. The process-wide test pins the values of this product.
 */
#include "config/product_answers.h"

#include <gtest/gtest.h>

#include "unit/config/test_product_config.h"

namespace {

TEST(ProductAnswersTest, ProductFolderNameJoinsBrandAndDataFolder) {
  struct Case {
    const char* brand;
    const char* dataFolder;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"Orvane", "Orvane Downloader", L"Orvane\\Orvane Downloader"},
      // Without a brand the data folder sits directly inside Documents.
      {"", "Orvane Downloader", L"Orvane Downloader"},
      // Blanks are part of the names, not trimmed away.
      {" ", "Data", L" \\Data"},
      // Narrow answers are converted, not copied byte for byte.
      {"K\xC3\xA9stro", "D\xC3\xA4ten", L"K\u00e9stro\\D\u00e4ten"},
  };
  for (const Case& c : cases) {
    TestProductConfig config;
    config.brand = c.brand;
    config.dataFolder = c.dataFolder;
    // The brand goes into the message because the blank and empty cases look alike in the expected
    // values.
    EXPECT_EQ(GetProductFolderName(config), c.expected) << "brand '" << c.brand << "'";
  }
}

TEST(ProductAnswersTest, Is64BitEditionByModeAndSystem) {
  struct Case {
    int mode;
    bool isX64;
    bool expected;
  };
  // Only mode 17 depends on the system and only 16 forces 64-bit; 0, 1, 18 and -1 all give the
  // 32-bit edition.
  const Case cases[] = {
      {17, false, false}, {17, true, true},  // matches Windows
      {1, false, false},  {1, true, false},  // this product: 32-bit everywhere
      {16, false, true},  {16, true, true},  // 64-bit even on 32-bit Windows
      {0, true, false},   {18, true, false}, {-1, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Is64BitEditionFor(c.mode, c.isX64), c.expected)
        << "mode " << c.mode << " x64 " << c.isX64;
    TestProductConfig config;
    config.editionMode = c.mode;
    // The raw-mode form and the configuration form must agree on every case.
    EXPECT_EQ(Is64BitEdition(config, c.isX64), c.expected)
        << "mode " << c.mode << " x64 " << c.isX64;
  }
}

TEST(ProductAnswersTest, EditionKindByMode) {
  // Every mode except 17 and 16 falls back to the 32-bit kind, including 0, 15 and 18.
  const std::pair<int, int> cases[] = {
      {17, kEditionKindMatching}, {16, kEditionKind64}, {1, kEditionKind32},
      {0, kEditionKind32},        {18, kEditionKind32}, {15, kEditionKind32},
  };
  for (const auto& [mode, kind] : cases) {
    TestProductConfig config;
    config.editionMode = mode;
    EXPECT_EQ(EditionKind(config), kind) << "mode " << mode;
  }
}

TEST(ProductAnswersTest, SupportedSystemsMaskKeepsAllOrLowSevenBits) {
  // Exactly 255 is kept whole; anything else keeps bits 0 to 6: 0xC4 gives 0x44, 0x1FF gives 0x7F,
  // and 0x80 gives 0.
  const std::pair<int, int> cases[] = {
      {0xC4, 0x44}, {255, 255}, {0x7F, 0x7F}, {0x80, 0}, {0x1FF, 0x7F}, {0, 0},
  };
  for (const auto& [systems, mask] : cases) {
    TestProductConfig config;
    config.supportedSystems = systems;
    EXPECT_EQ(GetSupportedSystemsMask(config), mask) << "systems 0x" << std::hex << systems;
  }
}

TEST(ProductAnswersTest, ProductIdFollowsEdition) {
  TestProductConfig config;
  EXPECT_EQ(GetProductId(config, false), "id32");
  EXPECT_EQ(GetProductId(config, true), "id64");
}

TEST(ProductAnswersTest, ThankYouUrlByEditionAndLegacyFlag) {
  struct Case {
    bool is64;
    bool legacyFound;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, "thanks32"},
      {true, false, "thanks64"},
      {false, true, "legacy32"},
      {true, true, "legacy64"},
  };
  // The legacy subclass is needed so that the legacy addresses are not the base's empty strings.
  LegacyTestProductConfig config;
  for (const Case& c : cases) {
    EXPECT_EQ(GetThankYouUrl(config, c.is64, c.legacyFound), c.expected)
        << "is64 " << c.is64 << " legacy " << c.legacyFound;
  }
}

// The accessors over the process-wide object give this product's answers.
TEST(ProductAnswersTest, ProcessWideAnswersAreThoseOfThisProduct) {
  EXPECT_EQ(GetProductFolderName(), L"Orvane\\Orvane Downloader");
  EXPECT_EQ(GetProductNameWide(), L"Orvane Downloader");
  // Mode 1: the 32-bit edition, whatever the system is.
  EXPECT_FALSE(Is64BitEdition());
  EXPECT_EQ(EditionKind(), kEditionKind32);
  // This product reports 255, which the mask keeps whole.
  EXPECT_EQ(GetSupportedSystemsMask(), 255);
  EXPECT_EQ(GetProductId(false), "1061");
  EXPECT_EQ(GetProductId(true), "1062");
  // No legacy product: its thank-you page is empty; the new one is not.
  EXPECT_EQ(GetThankYouUrl(false, true), "");
  EXPECT_EQ(GetThankYouUrl(false, false), GetProductConfig()->GetThankYouUrl32());
  EXPECT_NE(GetThankYouUrl(false, false), "");
}

}  // namespace
