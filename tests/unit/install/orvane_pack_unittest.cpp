// The package tool end to end: build, inspect, extract.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "install/package_header.h"
#include "install/package_unpack.h"
#include "system/held_file.h"
#include "system/md5.h"
#include "system/text_convert.h"
#include "unit/install/package_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// The tool of this build: beside the tests' folder, in tools/.
std::string PackTool() {
#ifdef ORVANE_PACK_EXE
  // A build that defines ORVANE_PACK_EXE names the tool's path directly.
  return ORVANE_PACK_EXE;
#else
  // Otherwise the running test binary's own path is read from /proc/self/exe, and
  // tools/orvane-pack is looked for two folder levels above it.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/orvane-pack")
      .string();
#endif
}

class OrvanePackTest : public ::testing::Test {
 protected:
  // Each test gets a scratch folder named after itself, so the packages and extracted trees of
  // different tests never meet.
  void SetUp() override {
    root_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(fs::exists(PackTool())) << PackTool() << " missing: build the orvane-pack target";
    src_ = root_ + "/product";
    WriteBytes(src_ + "/Orvane Downloader.exe", std::string(5000, 'm'));
    // The source tree holds a name with non-ASCII bytes, a dot-file and an empty nested folder, so
    // the round trip covers each of these kinds of entry.
    WriteBytes(src_ + "/lang/\xC3\xA9t\xC3\xA9.dat", "non-ASCII");
    WriteBytes(src_ + "/.hidden", "hidden too");
    fs::create_directories(src_ + "/plugins/empty");
    // The fake uninstaller is 3000 bytes, which is why the inspect report below must say "header
    // offset: 3000".
    uninstaller_ = FakeUninstaller(3000);
    WriteBytes(root_ + "/uninstall.exe", uninstaller_);
  }

  // The tool's path is put first, the program runs in root_, and its output goes to output.txt,
  // which is read back only when the caller asks; the exit code is returned as is.
  int Pack(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), PackTool());
    const std::string capture = root_ + "/output.txt";
    const int code = RunProgram(args, root_, capture);
    if (output != nullptr) *output = ReadBytes(capture);
    return code;
  }

  int Build(const std::string& package, bool store = false) {
    std::vector<std::string> args = {"--uninstaller",   root_ + "/uninstall.exe",
                                     "--folder",        src_,
                                     "--out",           package,
                                     "--folder-name",   "Orvane Downloader",
                                     "--registry-name", "Orvane Downloader",
                                     "--version",       "1.0.6.0",
                                     "--display-name",  "Orvane",
                                     "--release-date",  "01/09/2022",
                                     "--web-address",   "https://www.orvane.example/",
                                     "--rights",        "Copyright (C) Kestro"};
    if (store) args.push_back("--store");
    return Pack(args);
  }

  std::string root_;
  std::string src_;
  std::string uninstaller_;
};

// Compressed (7zz's default) and stored (--store, the large test packages):
// either way the layout the setup reads, and the setup's extractor gives
// the folder back.
TEST_F(OrvanePackTest, BuildInspectExtractRoundTrip) {
  // Both modes run in one test, each with its own package and output folders so the second pass
  // cannot read the first one's files.
  for (const bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "compressed");
    const std::string package = root_ + (store ? "/stored.exe" : "/package.exe");
    ASSERT_EQ(Build(package, store), 0);

    // The layout the setup reads.
    const std::string bytes = ReadBytes(package);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The 64-bit little-endian word at kPackageHeaderOffsetPosition points at the header, which
    // follows the uninstaller directly, so it equals the uninstaller's size, 3000.
    ASSERT_EQ(ReadLittleEndian64(data + kPackageHeaderOffsetPosition), uninstaller_.size());
    PackageHeader header;
    std::copy(data + uninstaller_.size(), data + uninstaller_.size() + kPackageHeaderSize,
              header.Data());
    EXPECT_EQ(header.Signature(), "HVmarkPP");
    EXPECT_EQ(header.UninstallerOffset(), 0u);
    EXPECT_EQ(header.UninstallerSize(), uninstaller_.size());
    // The archive starts right after the header, at 3000 plus kPackageHeaderSize, and runs exactly
    // to the end of the file.
    EXPECT_EQ(header.ArchiveOffset(), uninstaller_.size() + kPackageHeaderSize);
    EXPECT_EQ(header.ArchiveOffset() + header.ArchiveSize(), bytes.size());
    // The uninstaller's bytes outside the offset word are unchanged; the digest
    // is that of the bytes as the package holds them.
    EXPECT_EQ(bytes.substr(0, 32), uninstaller_.substr(0, 32));
    // Bytes 32 to 39 are skipped, as the comment above calls them the offset word; every other
    // byte of the uninstaller must be unchanged.
    EXPECT_EQ(bytes.substr(40, uninstaller_.size() - 40), uninstaller_.substr(40));
    // The digest covers the package's first 3000 bytes, with the offset word as written, not the
    // uninstaller file as given.
    EXPECT_EQ(header.UninstallerMd5(), Md5Digest(bytes.data(), uninstaller_.size()));
    EXPECT_EQ(header.Text(PackageText::kFolderName), "Orvane Downloader");
    EXPECT_EQ(header.Text(PackageText::kReleaseDate), "01/09/2022");
    EXPECT_EQ(header.Text(PackageText::kRightsNotice), "Copyright (C) Kestro");
    // The product's 5000 equal bytes shrink to a few when compressed; stored,
    // every byte is in the archive.
    if (store) {
      EXPECT_GT(header.ArchiveSize(), 5000u);
    } else {
      EXPECT_LT(header.ArchiveSize(), 1000u);
    }

    std::string report;
    // Inspect must exit 0, and each expected line must appear somewhere in its report; on failure
    // the whole report is printed.
    ASSERT_EQ(Pack({"--inspect", package}, &report), 0) << report;
    for (const char* line :
         {"header offset: 3000\n", "signature: HVmarkPP\n", "folder name: Orvane Downloader\n",
          "registry name: Orvane Downloader\n", "version: 1.0.6.0\n", "display name: Orvane\n",
          "web address: https://www.orvane.example/\n", "checks: passed\n"}) {
      EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }

    const std::string out = root_ + (store ? "/extracted-stored" : "/extracted");
    ASSERT_EQ(Pack({"--extract", package, out}), 0);
    auto tree = ReadTree(out);
    // Extraction gives back the executable part as uninstall.exe and the header as
    // uninstall.exe.bin; both are dropped so that the rest can be compared with the source tree.
    EXPECT_EQ(tree["uninstall.exe"], bytes.substr(0, uninstaller_.size()));
    EXPECT_EQ(tree["uninstall.exe.bin"], bytes.substr(uninstaller_.size(), kPackageHeaderSize));
    tree.erase("uninstall.exe");
    tree.erase("uninstall.exe.bin");
    EXPECT_EQ(tree, ReadTree(src_));

    // The setup's reader in this process takes it as well.
    const std::string installed = root_ + (store ? "/installed-stored" : "/installed");
    std::string error;
    const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(AnsiToWide(package), error);
    ASSERT_TRUE(held) << error;
    // The setup's own unpacker reads the same file through a held handle in this process and must
    // report kS_OK and recreate the source tree.
    EXPECT_EQ(UnpackPackage(*held, nullptr, AnsiToWide(installed).c_str(), false).code, kS_OK);
    EXPECT_EQ(ReadTree(installed), ReadTree(src_));
  }
}

// Each case raises one byte of an otherwise good package by one, then expects inspect to exit 1
// and name the matching problem.
TEST_F(OrvanePackTest, InspectFindsDamage) {
  const std::string package = root_ + "/package.exe";
  ASSERT_EQ(Build(package), 0);
  const std::string good = ReadBytes(package);
  const size_t headerAt = uninstaller_.size();
  const struct {
    size_t position;  // byte to change
    const char* problem;
  } cases[] = {
      {100, "error: the uninstaller's md5 is "},
      {headerAt + 0, "error: the signature is not HVmarkPP"},
      {headerAt + package_header_field::kArchiveSize, "error: the archive ends past the end"},
      {headerAt + kPackageHeaderSize, "error: the archive does not begin with the 7z signature"},
      {kPackageHeaderOffsetPosition + 2, "error: the 4096-byte header does not fit"},
  };
  for (const auto& c : cases) {
    // Each case starts again from the good bytes, so only one fault is present at a time.
    std::string bad = good;
    // A 0xFF byte wraps to 0x00 through the char conversion; it is still a change.
    bad[c.position] = static_cast<char>(bad[c.position] + 1);
    WriteBytes(package, bad);
    std::string report;
    EXPECT_EQ(Pack({"--inspect", package}, &report), 1) << c.problem;
    EXPECT_NE(report.find(c.problem), std::string::npos) << c.problem << "\n" << report;
  }
}

TEST_F(OrvanePackTest, RefusesWhatCannotMakeAPackage) {
  const std::string out = root_ + "/package.exe";
  const std::string uninstaller = root_ + "/uninstall.exe";
  // Exit code 2 is for arguments that cannot describe a package: here the display name is 17
  // bytes, one more than its 16-byte field.
  EXPECT_EQ(Pack({"--uninstaller", uninstaller, "--folder", src_, "--out", out, "--display-name",
                  "Orvane Downloader"}),
            2);  // 17 bytes for a 16-byte field
  // The following calls leave out --out, give --out twice, give --inspect without a path, and pass
  // an unknown option.
  EXPECT_EQ(Pack({"--uninstaller", uninstaller, "--folder", src_}), 2);
  EXPECT_EQ(Pack({"--uninstaller", uninstaller, "--folder", src_, "--out", out, "--out", out}), 2);
  EXPECT_EQ(Pack({"--inspect"}), 2);
  EXPECT_EQ(Pack({"--bogus"}), 2);
  WriteBytes(root_ + "/text.exe", std::string(100, 'x'));
  // Exit code 1 is for inputs that fail when used: an uninstaller of 100 'x' bytes is refused, and
  // so is a missing product folder.
  EXPECT_EQ(Pack({"--uninstaller", root_ + "/text.exe", "--folder", src_, "--out", out}), 1);
  EXPECT_EQ(Pack({"--uninstaller", uninstaller, "--folder", root_ + "/none", "--out", out}), 1);
  // Neither refused build leaves a package behind.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Pack({"--extract", root_ + "/none.exe", root_ + "/x"}), 1);
}

}  // namespace
