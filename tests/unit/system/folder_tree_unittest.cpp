/*
 * Tests removal of folder trees and links on the host. Each case builds a tree holding a nested
 * file and a separate outside folder, then plants symbolic links from the tree into outside.
 * DeleteFolderTree, RemoveLinkOrJunction and RemovePathNoFollow must remove the links themselves
 * while outside's files survive. IsLinkOrJunction must call a link a link, also with a trailing
 * separator or a missing target, and must not count a path reached through a link as one.
 */
#include "system/folder_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

class FolderTreeTest : public testing::Test {
 protected:
  // Rebuilt for each case under the machine root. outside is what the links aim at, and no case
  // may remove any of its files.
  void SetUp() override {
    tree_ = MachineRoot() + "/tree";
    outside_ = MachineRoot() + "/outside";
    fs::create_directories(tree_ + "/a/b/c");
    fs::create_directories(outside_ + "/inner");
    Write(tree_ + "/top.txt");
    Write(tree_ + "/a/b/c/deep.txt");
    Write(outside_ + "/precious.txt");
    Write(outside_ + "/inner/precious.txt");
  }
  // The error_code overloads keep a missing or half-removed tree from throwing during teardown.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(tree_, ignored);
    fs::remove_all(outside_, ignored);
  }

  static void Write(const std::string& path) {
    ASSERT_TRUE(WriteWholeFile(AnsiToWide(path), "bytes"));
  }
  // The nested file checks that no removal descended into outside through a folder link.
  void ExpectOutsideIntact() {
    EXPECT_TRUE(fs::exists(outside_ + "/precious.txt"));
    EXPECT_TRUE(fs::exists(outside_ + "/inner/precious.txt"));
  }

  std::string tree_;
  std::string outside_;
};

// An empty subfolder is included, so the tree holds both empty and non-empty folders at several
// depths.
TEST_F(FolderTreeTest, RemovesEverythingBelowAndItself) {
  fs::create_directories(tree_ + "/empty");
  EXPECT_TRUE(DeleteFolderTree(AnsiToWide(tree_)));
  EXPECT_FALSE(fs::exists(tree_));
}

TEST_F(FolderTreeTest, LinksInsideAreRemovedNotFollowed) {
  fs::create_directory_symlink(outside_, tree_ + "/a/to-folder");
  fs::create_symlink(outside_ + "/precious.txt", tree_ + "/to-file");
  fs::create_directory_symlink(MachineRoot() + "/no-such-target", tree_ + "/dangling");
  EXPECT_TRUE(DeleteFolderTree(AnsiToWide(tree_)));
  // symlink_status does not follow links, so this checks that the entry itself is gone, even if it
  // were a dangling link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
  ExpectOutsideIntact();
}

// Here the path handed over is the link itself. Removal must drop the link without going into
// outside.
TEST_F(FolderTreeTest, ALinkAsTheTreeIsRemovedAsALink) {
  const std::string link = MachineRoot() + "/tree-link";
  fs::create_directory_symlink(outside_, link);
  EXPECT_TRUE(DeleteFolderTree(AnsiToWide(link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  ExpectOutsideIntact();
  // A trailing separator names the same link.
  fs::create_directory_symlink(outside_, link);
  // A trailing "/" on a POSIX path resolves through the link, yet the call must still remove only
  // the link and leave outside's contents.
  EXPECT_TRUE(DeleteFolderTree(AnsiToWide(link + "/")));
  ExpectOutsideIntact();
}

// Gives false for a missing path and for a plain file, which is left in place. An empty folder
// given with a trailing separator is removed and gives true.
TEST_F(FolderTreeTest, FalseOnlyWhenTheFolderCannotBeListed) {
  EXPECT_FALSE(DeleteFolderTree(AnsiToWide(MachineRoot() + "/missing")));
  EXPECT_FALSE(DeleteFolderTree(AnsiToWide(tree_ + "/top.txt")));
  EXPECT_TRUE(fs::exists(tree_ + "/top.txt"));
  fs::create_directories(tree_ + "/empty");
  EXPECT_TRUE(DeleteFolderTree(AnsiToWide(tree_ + "/empty/")));
  EXPECT_FALSE(fs::exists(tree_ + "/empty"));
}

TEST_F(FolderTreeTest, LinkCheckAndRemovalNeverTouchTheTarget) {
  const std::string toFolder = tree_ + "/to-folder";
  const std::string toFile = tree_ + "/to-file";
  fs::create_directory_symlink(outside_, toFolder);
  fs::create_symlink(outside_ + "/precious.txt", toFile);
  fs::create_directory_symlink(MachineRoot() + "/no-such-target", tree_ + "/dangling");
  const struct {
    std::string path;
    bool link;
  } cases[] = {
      {toFolder, true},
      {toFolder + "/", true},
      {toFile, true},
      {tree_ + "/dangling", true},
      {tree_, false},
      {tree_ + "/top.txt", false},
      {tree_ + "/missing", false},
      {toFolder + "/inner", false},  // through the link: a folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLinkOrJunction(AnsiToWide(c.path)), c.link) << c.path;
  }
  // Removal takes links only, and only the link.
  EXPECT_FALSE(RemoveLinkOrJunction(AnsiToWide(tree_ + "/a")));
  EXPECT_FALSE(RemoveLinkOrJunction(AnsiToWide(tree_ + "/top.txt")));
  EXPECT_TRUE(fs::exists(tree_ + "/top.txt"));
  // The trailing separator still names the link, and only the link is removed.
  EXPECT_TRUE(RemoveLinkOrJunction(AnsiToWide(toFolder + "/")));
  EXPECT_TRUE(RemoveLinkOrJunction(AnsiToWide(toFile)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(toFolder)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(toFile)));
  ExpectOutsideIntact();
}

// Each name is removed as what it is: a file, a link to a folder, a link to a file, and a folder
// holding a link to outside. Only the missing path gives false.
TEST_F(FolderTreeTest, RemovePathNoFollowTakesFilesFoldersAndLinksAsThemselves) {
  fs::create_directory_symlink(outside_, tree_ + "/a/to-folder");
  fs::create_directory_symlink(outside_, tree_ + "/link");
  fs::create_symlink(outside_ + "/precious.txt", tree_ + "/to-file");
  for (const char* name : {"/top.txt", "/link", "/to-file", "/a"}) {
    EXPECT_TRUE(RemovePathNoFollow(AnsiToWide(tree_ + name))) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree_ + name))) << name;
  }
  EXPECT_FALSE(RemovePathNoFollow(AnsiToWide(tree_ + "/missing")));
  ExpectOutsideIntact();
}

}  // namespace
