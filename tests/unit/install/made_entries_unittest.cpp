// The record a cancelled new installation is undone with: what the run made
// goes, what others put beside it or inside it stays, and no link is
// followed on the way.
#include "install/made_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "system/text_convert.h"
#include "unit/install/package_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace package_test;
using Tree = std::map<std::string, std::string>;

TEST(MadeEntriesTest, RemovesWhatTheRunMadeAndNothingElse) {
  const std::string folder = Scratch("made-entries") + "/Program Files";
  WriteBytes(folder + "/Other Product/app.exe", "another product");
  MadeEntries made(AnsiToWide(folder), false);
  made.Add({L"data"});
  WriteBytes(folder + "/data/readme.txt", "ours");
  made.Add({L"data", L"readme.txt"});
  WriteBytes(folder + "/test.exe", "ours");
  made.Add({L"test.exe"});
  made.Add({L"data", L"deep"});  // made, then gone again before the cancel
  // Others, while the run was going on.
  WriteBytes(folder + "/theirs.txt", "theirs");
  WriteBytes(folder + "/data/theirs.txt", "theirs inside ours");

  made.RemoveAll();
  EXPECT_EQ(ReadTree(folder), (Tree{{"Other Product", "<dir>"},
                                    {"Other Product/app.exe", "another product"},
                                    {"data", "<dir>"},
                                    {"data/theirs.txt", "theirs inside ours"},
                                    {"theirs.txt", "theirs"}}));
}

TEST(MadeEntriesTest, AFolderSwappedForALinkIsNotFollowed) {
  const std::string root = Scratch("made-entries-link");
  const std::string folder = root + "/Program";
  WriteBytes(root + "/outside/readme.txt", "precious");
  WriteBytes(folder + "/data/readme.txt", "ours");
  MadeEntries made(AnsiToWide(folder), true);
  made.Add({L"data"});
  made.Add({L"data", L"readme.txt"});
  fs::remove_all(folder + "/data");
  fs::create_directory_symlink(root + "/outside", folder + "/data");

  made.RemoveAll();
  EXPECT_EQ(ReadTree(root + "/outside"), (Tree{{"readme.txt", "precious"}}));
  // The link at the recorded name went as itself, then the emptied folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
}

TEST(MadeEntriesTest, TheProgramFolderGoesOnlyWhenTheRunMadeItAndItIsEmpty) {
  const struct {
    const char* name;
    bool baseMade;
    bool othersAdded;
    bool stays;
  } cases[] = {{"made, empty", true, false, false},
               {"made, another file in it", true, true, true},
               {"there before", false, false, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string folder = Scratch("made-entries-base") + "/Program";
    WriteBytes(folder + "/test.exe", "ours");
    MadeEntries made(AnsiToWide(folder) + L"/", k.baseMade);  // a trailing separator too
    made.Add({L"test.exe"});
    if (k.othersAdded) WriteBytes(folder + "/theirs.txt", "theirs");
    made.RemoveAll();
    EXPECT_EQ(fs::exists(folder), k.stays);
    EXPECT_FALSE(fs::exists(folder + "/test.exe"));
  }
}

}  // namespace
