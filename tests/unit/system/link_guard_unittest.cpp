// The link guard of the folders the setup makes in the user's profile: a
// link planted as one of them (the product's download folder, say) is
// refused, and nothing is made inside what it points to.
#include "system/link_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh base folder plus a separate outside folder that the links point into, so
// an empty outside folder proves nothing was created through a link.
class LinkGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = MachineRoot() + "/guard";
    outside_ = MachineRoot() + "/guard-outside";
    fs::remove_all(base_);
    fs::remove_all(outside_);
    fs::create_directories(base_);
    fs::create_directories(outside_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
    fs::remove_all(outside_, ignored);
  }
  std::string base_, outside_;
};

// Backslash and slash both separate the chain's parts, and the made path comes back with slashes
// under the base. Asking again for a prefix of a chain that already exists succeeds and reports
// that shorter path.
TEST_F(LinkGuardTest, MakesTheChainOneFolderAtATime) {
  std::wstring made;
  ASSERT_TRUE(
      MakeFolderChainNoFollow(AnsiToWide(base_), L"Downloads\\Orvane/Orvane Downloader", made));
  EXPECT_EQ(made, AnsiToWide(base_ + "/Downloads/Orvane/Orvane Downloader"));
  EXPECT_TRUE(fs::is_directory(base_ + "/Downloads/Orvane/Orvane Downloader"));
  // Made already: the same answer.
  ASSERT_TRUE(MakeFolderChainNoFollow(AnsiToWide(base_), L"Downloads\\Orvane", made));
  EXPECT_EQ(made, AnsiToWide(base_ + "/Downloads/Orvane"));
}

TEST_F(LinkGuardTest, ALinkPlantedOnTheWayIsRefused) {
  // A link is planted at each depth in turn; the base is wiped first so that every round starts
  // with only the link's parent folders.
  const char* plantedAt[] = {"/Downloads", "/Downloads/Orvane",
                             "/Downloads/Orvane/Orvane Downloader"};
  for (const char* planted : plantedAt) {
    SCOPED_TRACE(planted);
    fs::remove_all(base_);
    fs::create_directories(fs::path(base_ + planted).parent_path());
    fs::create_symlink(outside_, base_ + planted);
    // This starts non-empty so that the check below proves a refusal clears the out-parameter.
    std::wstring made = L"x";
    EXPECT_FALSE(
        MakeFolderChainNoFollow(AnsiToWide(base_), L"Downloads\\Orvane\\Orvane Downloader", made));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(fs::is_empty(outside_)) << "nothing is made through the link";
    // The link is found even when the path goes on past it into names that do not exist.
    EXPECT_TRUE(
        PathHasLinkOnTheWay(AnsiToWide(base_ + "/Downloads/Orvane/Orvane Downloader/x.exe")));
  }
  // The base itself reached through a link.
  fs::remove_all(base_);
  // Here the base itself is the link, so even the first folder of the chain is refused.
  fs::create_symlink(outside_, base_);
  std::wstring made;
  EXPECT_FALSE(MakeFolderChainNoFollow(AnsiToWide(base_), L"Downloads", made));
  EXPECT_TRUE(fs::is_empty(outside_));
  fs::remove(base_);
}

TEST_F(LinkGuardTest, PathsWithoutLinksPass) {
  fs::create_directories(base_ + "/a/b");
  EXPECT_FALSE(PathHasLinkOnTheWay(AnsiToWide(base_ + "/a/b")));
  EXPECT_FALSE(PathHasLinkOnTheWay(AnsiToWide(base_ + "/a/b/missing.exe")));
  // Doubled and trailing separators, and the root alone, must not be taken for links.
  EXPECT_FALSE(PathHasLinkOnTheWay(AnsiToWide(base_ + "/a//b/")));
  EXPECT_FALSE(PathHasLinkOnTheWay(L"/"));
}

}  // namespace
