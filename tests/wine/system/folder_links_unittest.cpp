// The link guard of the Windows build against links planted by the test
// wrapper (run_win32_unittests, ORVANE_TEST_LINKS). Wine 8 cannot make a
// junction (FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED and
// CreateSymbolicLinkW makes nothing), but it shows a host symbolic link to a
// folder as a reparse point, FILE_ATTRIBUTE_REPARSE_POINT with the directory
// bit, which is what a junction looks like to the setup. (A host link to a
// file shows as a plain file there, and deleting it deletes its target, so
// file links are not tested under Wine.) The wrapper makes:
//   outside\precious.txt          what must stay untouched
//   program\sub -> outside        a link inside a program folder
//   folder-link -> outside
//   sub-x.7z                      an archive of "sub/x.txt"
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "install/seven_zip_extract.h"
#include "system/folder_tree.h"
#include "system/held_file.h"

namespace fs = std::filesystem;

namespace {

std::wstring LinksRoot() {
  const wchar_t* root = _wgetenv(L"ORVANE_TEST_LINKS");
  return root != nullptr ? root : L"";
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(fs::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FolderLinksWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = LinksRoot();
    ASSERT_FALSE(root_.empty()) << "ORVANE_TEST_LINKS is not set (run through run_win32_unittests)";
    ASSERT_EQ(ReadBytes(root_ + L"\\outside\\precious.txt"), "precious\n");
  }
  // Only precious.txt, as the wrapper left it.
  void ExpectOutsideIntact() {
    EXPECT_EQ(ReadBytes(root_ + L"\\outside\\precious.txt"), "precious\n");
    size_t entries = 0;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(root_ + L"\\outside"), error), end; !error && it != end;
         it.increment(error)) {
      ++entries;
    }
    EXPECT_EQ(entries, 1u);
  }

  std::wstring root_;
};

TEST_F(FolderLinksWin32Test, LinkCheckSeesPlantedLinksOnly) {
  const struct {
    const wchar_t* name;
    bool link;
  } cases[] = {
      {L"\\program\\sub", true}, {L"\\program\\sub\\", true},         {L"\\folder-link", true},
      {L"\\outside", false},     {L"\\outside\\precious.txt", false}, {L"\\program", false},
      {L"\\missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLinkOrJunction(root_ + c.name), c.link) << fs::path(c.name).string();
  }
  // What std::filesystem says of the same links is why the setup asks the
  // system layer: MinGW's library reports no link at all.
  std::error_code error;
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(fs::path(root_ + L"\\program\\sub"), error)));
}

// An archive with "sub/x.txt" unpacked into a program folder whose "sub" is
// a link: refused as unsafe, nothing written through the link.
TEST_F(FolderLinksWin32Test, ExtractionRefusesALinkInTheProgramFolder) {
  std::string message;
  const std::unique_ptr<HeldFile> archive =
      HeldFile::OpenForReading(root_ + L"\\sub-x.7z", message);
  ASSERT_TRUE(archive) << message;
  const int result = ExtractSevenZipArchive(*archive, root_ + L"\\program", nullptr, message);
  EXPECT_EQ(result, kSevenZipUnsafeEntry) << message;
  EXPECT_NE(message.find("Link in the way : "), std::string::npos) << message;
  ExpectOutsideIntact();
}

// Removing a link never reaches its target. Wine cannot remove a host link
// through RemoveDirectoryW (it works on what the link names), so the removal
// may fail there; when it reports success the link must be gone.
TEST_F(FolderLinksWin32Test, RemovalNeverTouchesTheTarget) {
  const std::wstring link = root_ + L"\\folder-link";
  EXPECT_FALSE(RemoveLinkOrJunction(root_ + L"\\outside"));
  EXPECT_FALSE(RemovePathNoFollow(root_ + L"\\missing"));
  if (RemoveLinkOrJunction(link)) {
    EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  if (RemovePathNoFollow(link)) {
    EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  ExpectOutsideIntact();
}

}  // namespace
