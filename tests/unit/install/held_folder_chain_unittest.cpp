// The folders the extraction holds: made once and kept while entries share
// them, let go when the entries move on, and checked again when reached
// again, so a link put in place of a folder it let go is refused.
#include "install/held_folder_chain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/text_convert.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const fs::path& path) { return AnsiToWide(path.string()); }

class HeldFolderChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-chain-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "outside");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(HeldFolderChainTest, KeepsSharedFoldersAndChecksAgainWhatItLetGo) {
  HeldFolderChain chain(Wide(root_ / "out"));
  std::wstring made;
  const std::vector<std::wstring> first = {L"a", L"b", L"f.txt"};
  ASSERT_EQ(chain.Reach(first, 2, made), HeldFolderChain::Result::kOk);
  EXPECT_EQ(made, Wide(root_ / "out" / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(WideToAnsi(made)));

  const std::vector<std::wstring> second = {L"a", L"c", L"g.txt"};
  ASSERT_EQ(chain.Reach(second, 2, made), HeldFolderChain::Result::kOk);
  EXPECT_EQ(made, Wide(root_ / "out" / "a" / "c"));

  // "a/b" was let go: a link in its place is found when it is reached again.
  fs::remove(root_ / "out" / "a" / "b");
  fs::create_directory_symlink(root_ / "outside", root_ / "out" / "a" / "b");
  const std::vector<std::wstring> third = {L"a", L"b", L"d", L"h.txt"};
  EXPECT_EQ(chain.Reach(third, 3, made), HeldFolderChain::Result::kLinkInTheWay);
  EXPECT_EQ(made, Wide(root_ / "out" / "a" / "b"));
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));

  // A plain file where a folder belongs cannot be made into one.
  {
    std::FILE* file = std::fopen((root_ / "out" / "e").c_str(), "w");
    std::fclose(file);
  }
  const std::vector<std::wstring> fourth = {L"e", L"i.txt"};
  EXPECT_EQ(chain.Reach(fourth, 1, made), HeldFolderChain::Result::kCannotMake);
}

// A held folder renamed away and a link put in its place: the next folder
// is made relative to the held one, not through the link.
TEST_F(HeldFolderChainTest, FoldersAreMadeRelativeToTheirHeldParent) {
  HeldFolderChain chain(Wide(root_ / "out"));
  std::wstring made;
  ASSERT_EQ(chain.Reach({L"a", L"b", L"f.txt"}, 2, made), HeldFolderChain::Result::kOk);
  fs::rename(root_ / "out" / "a", root_ / "out" / "a.away");
  fs::create_directory_symlink(root_ / "outside", root_ / "out" / "a");
  ASSERT_EQ(chain.Reach({L"a", L"c", L"g.txt"}, 2, made), HeldFolderChain::Result::kOk);
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
  EXPECT_TRUE(fs::is_directory(root_ / "out" / "a.away" / "c"));
}

// The program folder itself is held and checked like the folders below it.
TEST_F(HeldFolderChainTest, AProgramFolderThatIsALinkIsRefused) {
  fs::create_directory_symlink(root_ / "outside", root_ / "linked");
  HeldFolderChain chain(Wide(root_ / "linked"));
  std::wstring made;
  EXPECT_EQ(chain.Reach({L"a", L"f.txt"}, 1, made), HeldFolderChain::Result::kLinkInTheWay);
  EXPECT_EQ(chain.Reach({L"f.txt"}, 0, made), HeldFolderChain::Result::kLinkInTheWay);
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

}  // namespace
