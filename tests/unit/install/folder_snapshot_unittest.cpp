// The snapshot a cancelled new installation is undone with: what was added
// since goes, what was there stays, and a link is removed as a link.
#include "install/folder_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/text_convert.h"
#include "unit/install/package_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace package_test;

// A new file at the top, one inside the folder that was there, and a new folder chain two levels
// deep all go; the top file and the old folder's contents stay.
TEST(FolderSnapshotTest, RemovesWhatWasAddedAndNothingElse) {
  const std::string root = Scratch("snapshot");
  const std::string folder = root + "/Program";
  const std::string outside = root + "/outside";
  WriteBytes(outside + "/precious.txt", "precious");
  WriteBytes(folder + "/mine.txt", "the user's");
  WriteBytes(folder + "/kept/old.txt", "old");
  const FolderSnapshot before = FolderSnapshot::Take(AnsiToWide(folder));
  // Three entries: mine.txt, the kept folder and kept/old.txt, so folders are counted as entries
  // beside files.
  EXPECT_EQ(before.EntryCount(), 3u);

  WriteBytes(folder + "/new.exe", "new");
  WriteBytes(folder + "/kept/new.txt", "new");
  WriteBytes(folder + "/data/deep/new.txt", "new");
  // The link inside a kept folder points at a folder outside, so removing it by following would
  // empty outside/precious.txt; the check below the call proves it was taken as a link.
  fs::create_symlink(outside, folder + "/kept/link");
  before.RemoveAdded(AnsiToWide(folder));

  EXPECT_EQ(ReadTree(folder),
            (std::map<std::string, std::string>{
                {"mine.txt", "the user's"}, {"kept", "<dir>"}, {"kept/old.txt", "old"}}));
  EXPECT_EQ(ReadTree(outside), (std::map<std::string, std::string>{{"precious.txt", "precious"}}));
}

TEST(FolderSnapshotTest, AFolderThatWasNotThereGoesWhenEmpty) {
  const std::string root = Scratch("snapshot-missing");
  const std::string folder = root + "/Program";
  // Taken while the folder does not exist yet, so the folder itself counts as added and goes once
  // what was put in it is gone.
  const FolderSnapshot before = FolderSnapshot::Take(AnsiToWide(folder));
  WriteBytes(folder + "/a/b.txt", "new");
  before.RemoveAdded(AnsiToWide(folder));
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
