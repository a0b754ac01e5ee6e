// The program folder's protection on the host stand-in: a folder made gets
// the protected mode whatever the umask, and an existing folder is taken
// only when no link is on its way and no one else may write in it. (The
// access lists themselves are tested under Wine,
// tests/wine/system/program_folder_unittest.cpp.)
#include "system/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

class ProgramFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = MachineRoot() + "/program-folder";
    fs::remove_all(base_);
    fs::create_directories(base_ + "/outside");
    fs::permissions(base_, fs::perms(0755));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  std::string base_;
};

TEST_F(ProgramFolderTest, MadeFoldersAreProtectedWhateverTheUmask) {
  const mode_t old = umask(0);
  EXPECT_TRUE(MakeProgramFolderChain(AnsiToWide(base_ + "/Orvane/Orvane Downloader")));
  umask(old);
  for (const char* made : {"/Orvane", "/Orvane/Orvane Downloader"}) {
    struct stat info {};
    ASSERT_EQ(stat((base_ + made).c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0755u) << made;
  }
  EXPECT_TRUE(IsSafeProgramFolder(AnsiToWide(base_ + "/Orvane/Orvane Downloader")));
}

TEST_F(ProgramFolderTest, AnExistingFolderOthersMayWriteOrReachedThroughALinkIsNotSafe) {
  fs::create_directories(base_ + "/open");
  fs::permissions(base_ + "/open", fs::perms(0777));
  fs::create_directories(base_ + "/group");
  fs::permissions(base_ + "/group", fs::perms(0775));
  fs::create_directory_symlink(base_ + "/outside", base_ + "/link");
  fs::create_directories(base_ + "/outside/inner");
  fs::permissions(base_ + "/outside/inner", fs::perms(0755));
  const struct {
    const char* folder;
    bool safe;
  } cases[] = {
      {"/outside", true}, {"/open", false},       {"/group", false},
      {"/link", false},   {"/link/inner", false}, {"/missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeProgramFolder(AnsiToWide(base_ + c.folder)), c.safe) << c.folder;
  }
}

}  // namespace
