// Resource loading through the real Windows calls. This test program carries
// no resources, so every look-up must come back empty-handed.
#include "system/resource_loader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

TEST(ResourceLoaderWin32Test, MissingResourceFailsAndKeepsTheOutValue) {
  std::string bytes = "kept";
  EXPECT_FALSE(LoadTextResource(501, L"xml", bytes));
  EXPECT_FALSE(LoadTextResource(1, MAKEINTRESOURCEW(24), bytes));  // no manifest either
  EXPECT_EQ(bytes, "kept");
}
