/*
 * Checks how the process picks its machine root folder and reads settings from it. A root named by
 * ORVANE_MACHINE_ROOT is created with the standard folders and kept after exit. Without that
 * variable, a temporary root is created and is gone once the process ends. Because the root is
 * fixed once per process, those cases run inside death-test children that share a scratch folder
 * through an environment variable. The last test writes machine.ini, checks key lookups, then
 * restores whatever file was there.
 */
#include "system/host/machine_root.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/file_io.h"
#include "system/folders.h"
#include "system/text_convert.h"

namespace {

namespace fs = std::filesystem;

constexpr char kScratchVariable[] = "ORVANE_MACHINE_ROOT_TEST_SCRATCH";
// These are the folders every root must contain, checked after both the named and the temporary
// root are set up.
constexpr const char* kStandardFolders[] = {
    "Documents", "Downloads", "Program Files",   "Program Files (x86)",
    "AppData",   "Programs",  "Common Programs", "Desktop",
};

// The machine root is fixed once per process, so these tests look at it in a
// fresh process: a death test re-executes this program ("threadsafe" style)
// and runs the statement there. That child inherits the environment, which
// is how parent and child agree on one scratch folder.
class MachineRootProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv(kScratchVariable);
    if (inherited != nullptr) {
      scratch_ = inherited;  // the re-executed child
      return;
    }
    // mkdtemp replaces the XXXXXX in place, so the unique path ends up in pattern. The variable is
    // then set so the re-executed child reuses this folder instead of making its own.
    std::string pattern = (fs::temp_directory_path() / "orvane-root-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    setenv(kScratchVariable, scratch_.c_str(), 1);
  }
  void TearDown() override {
    // Unsetting the variable keeps the next test's SetUp from mistaking itself for a child and
    // reusing a removed folder.
    unsetenv(kScratchVariable);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::string scratch_;
};

TEST_F(MachineRootProcessTest, NamedRootIsMadeUsedAndKept) {
  const std::string named = scratch_ + "/named machine";
  // The named value carries a trailing slash, yet MachineRoot must return it without one, as the
  // equality below requires.
  EXPECT_EXIT(
      {
        setenv("ORVANE_MACHINE_ROOT", (named + "/").c_str(), 1);
        std::wstring documents;
        const bool ok = MachineRoot() == named && MachineFolder("Desktop") == named + "/Desktop" &&
                        GetDocumentsFolder(documents) &&
                        documents == AnsiToWide(named + "/Documents");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // The folder belongs to whoever named it: it outlives the process.
  for (const char* folder : kStandardFolders) {
    EXPECT_TRUE(fs::is_directory(named + "/" + folder)) << folder;
  }
}

TEST_F(MachineRootProcessTest, TemporaryRootIsRemovedAtExit) {
  // The child writes its root's path into this file, since the parent has no other way to learn
  // where the temporary root was.
  const std::string report = scratch_ + "/temporary root.txt";
  EXPECT_EXIT(
      {
        unsetenv("ORVANE_MACHINE_ROOT");
        const std::string root = MachineRoot();
        bool ok = !root.empty();
        for (const char* folder : kStandardFolders) {
          ok = ok && fs::is_directory(root + "/" + folder);
        }
        ok = ok && WriteWholeFile(AnsiToWide(report), root);
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  std::string root;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(report), root));
  ASSERT_FALSE(root.empty());
  // The parent's own root must differ from the child's, and the child's root must no longer exist
  // after the child exits.
  EXPECT_NE(root, MachineRoot());
  EXPECT_FALSE(fs::exists(root)) << root;
}

// Keys are case-sensitive, and lines starting with # or ; are comments. Spaces around '=' are
// trimmed, and a CRLF ending is dropped. An empty value still counts as found, a later repeat
// overrides an earlier one, and a line without '=' is ignored.
TEST(MachineSettingTest, KeyValueLinesLaterOnesWin) {
  const std::wstring path = AnsiToWide(MachineRoot() + "/machine.ini");
  std::string previous;
  const bool hadFile = ReadWholeFile(path, previous);
  ASSERT_TRUE(WriteWholeFile(path,
                             "# a comment\n"
                             "windows_version = 6.1.7601\r\n"
                             "; another=comment\n"
                             "env.Path=C:\\Windows\n"
                             "empty=\n"
                             "repeated=1\n"
                             "repeated=2\n"
                             "not a setting\n"));
  struct Case {
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"windows_version", true, "6.1.7601"},
      {"env.Path", true, "C:\\Windows"},
      {"empty", true, ""},
      {"repeated", true, "2"},
      {"another", false, ""},
      {"missing", false, ""},
      {"Windows_Version", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string value;
    EXPECT_EQ(MachineSetting(c.key, value), c.found);
    EXPECT_EQ(value, c.value);  // untouched when not found
  }
  // The machine file is put back as it was found, so later tests in the same process see no
  // change.
  if (hadFile) {
    WriteWholeFile(path, previous);
  } else {
    DeleteFileAt(path);
  }
}

}  // namespace
